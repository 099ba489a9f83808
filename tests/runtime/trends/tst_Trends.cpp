// Trend definitions, sampling on the tick and the trigger-word handshake,
// over fake tags and the panel's test clock.
#include "BufferBitTrend.h"
#include "LogTrend.h"
#include "RealtimeBitTrend.h"
#include "RealtimeCycleTrend.h"
#include "TrendFixtures.h"
#include "UtilsHelper.h"

#include <QtTest>

using namespace TrendFixtures;

// Each test builds a Bed from trend records, gets the loaded trends back from its manager in
// record order, and casts them to the concrete type it wants to inspect. Samples come either from
// calling tick() on a trend, from slot_update() after moving the test clock, or from a control
// word passed to slot_tagValueChanged(). Values are put into the fake tags before the sampling
// call, and what the trends send back is read from the tags' list of writes.
class TestTrends : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this after every test function and data row; without it a clock shifted by one
    // test would still be shifted in the next.
    void cleanup() { UtilsHelper::setTestClockOffset(0); }

    // load() returns false as soon as something was refused, yet keeps what was good. Of the first
    // four records the one with tag -1 and the bit trend with control word -1 are dropped, which
    // leaves the cycle and the log trend.
    void loadingKeepsValidTrends()
    {
        TrendRecord noTag = cycleRecord(-1, 1);
        TrendRecord bitWithoutControl = bitRecord(5, -1, 2);
        QByteArray bytes = TrendRecord::writeAll({ cycleRecord(5, 1), noTag, bitWithoutControl, logRecord(5, 2) },
                                                 VERSION_1_4_0_76);
        QByteArray type7;
        // A bare type number 7 stands where the next record would begin. The valid record for tag
        // 6 behind it is not loaded either, as the count of 2 below shows: reading ends at an
        // unknown type and does not skip over it.
        QDataStream(&type7, QIODevice::WriteOnly) << qint32(7);
        bytes += type7 + TrendRecord::writeAll({ cycleRecord(6, 1) }, VERSION_1_4_0_76);
        auto tags = std::make_unique<FakeTrendTags>();
        TrendManager manager(nullptr, {}, std::move(tags));
        QVERIFY(!manager.load(bytes, VERSION_1_4_0_76));
        QCOMPARE(manager.trends().size(), 2);
        QCOMPARE(manager.trends().at(0)->trendType(), int(TrendRecord::RealtimeCycle));
        QCOMPARE(manager.trends().at(1)->trendType(), int(TrendRecord::Log));
        QVERIFY(manager.queryThread());
    }

    void gapLimitFollowsLogCycle_data()
    {
        QTest::addColumn<int>("cycle");
        QTest::addColumn<int>("gap");
        QTest::newRow("500 ms") << 500 << 1;
        QTest::newRow("2000 ms") << 2000 << 10;
        QTest::newRow("unlogged") << -1 << 3600;
    }

    void gapLimitFollowsLogCycle()
    {
        QFETCH(int, cycle);
        QFETCH(int, gap);
        QMap<int, int> cycles;
        // The -1 row leaves the map empty, so tag 7 has no log cycle at all and the 3600 fallback
        // is expected.
        if (cycle > 0)
            cycles.insert(7, cycle);
        Bed bed({ logRecord(7, 2) }, cycles);
        QCOMPARE(static_cast<LogTrend *>(bed.manager->trends().at(0))->gapLimit(), gap);
    }

    void bufferTrendKeepsItsBatchLength()
    {
        Bed bed({ bufferRecord(10, 11, 0, 5) });
        auto *trend = static_cast<BufferBitTrend *>(bed.manager->trends().at(0));
        QCOMPARE(trend->maximumSamples(), 5);
        // Nothing has been copied yet, so even the last batch asked for must come back at full
        // length, filled with zeros and not empty.
        QCOMPARE(trend->batch(9), QList<double>({ 0, 0, 0, 0, 0 }));
        QVERIFY(bed.tags->manageTags.contains(11));
    }

    // Covers a cycle of 1 and a cycle of 0 on the same tag. One long tick must give one sample,
    // not several to catch up, and must report the trend's key to the caller.
    void cycleSamplingOnTheTick()
    {
        Bed bed({ cycleRecord(5, 1), cycleRecord(5, 0) });
        bed.tags->values.insert(5, 42.5);
        auto *one = static_cast<RealtimeCycleTrend *>(bed.manager->trends().at(0));
        auto *zero = static_cast<RealtimeCycleTrend *>(bed.manager->trends().at(1));
        // One day ahead (24 * 60 * 60 * 1000), so a sample stamped with the real time instead of
        // the panel's clock would miss the 5000 ms tolerance by far.
        UtilsHelper::setTestClockOffset(86400000);
        const qint64 now = UtilsHelper::getCurrentDateTime().toMSecsSinceEpoch();
        QList<int> keys;
        QVERIFY(one->tick(250, keys));
        QCOMPARE(one->shownSamples().size(), 1);
        // The surplus of the long tick is dropped, not carried over. That is why the tick of 50
        // below brings no sample.
        QCOMPARE(one->accumulator(), qint64(0));
        QCOMPARE(one->shownSamples().first().value, 42.5);
        QVERIFY(qAbs(one->shownSamples().first().time - now) < 5000);
        QCOMPARE(keys, QList<int>({ 1 }));
        QVERIFY(!one->tick(50, keys));
        // A cycle of 0 samples on every tick and still lays out on a time axis.
        for (int i = 0; i < 3; ++i)
            QVERIFY(zero->tick(10, keys));
        QCOMPARE(zero->shownSamples().size(), 3);
        zero->setGeometry(true, 0, 400, 0, 51, 0, 200, 8);
        QCOMPARE(zero->pointCount(), 501);
    }

    // With a range of 0 to 100 over a height of 200, y is 200 - 2 * value, so 50 lands on 100. 150
    // would give -100 and is held at -1, -5 would give 210 and is held at 201: one pixel outside
    // the area on either side. Text and infinity are drawn on the bottom line; infinity does not
    // count as above.
    void valuesOutsideTheRangeClamp_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<double>("y");
        QTest::newRow("above") << QVariant(150.0) << -1.0;
        QTest::newRow("below") << QVariant(-5.0) << 201.0;
        QTest::newRow("middle") << QVariant(50.0) << 100.0;
        QTest::newRow("no value") << QVariant(QStringLiteral("#####")) << 200.0;
        QTest::newRow("not finite") << QVariant(qInf()) << 200.0;
    }

    void valuesOutsideTheRangeClamp()
    {
        QFETCH(QVariant, value);
        QFETCH(double, y);
        Bed bed({ cycleRecord(5, 1) });
        auto *trend = static_cast<RealtimeCycleTrend *>(bed.manager->trends().at(0));
        // The height of 200 has to be known before the tick, as the expected y values are measured
        // against it.
        trend->setGeometry(true, 0, 400, 0, 51, 1, 200, 8);
        bed.tags->values.insert(5, value);
        QList<int> keys;
        trend->tick(100, keys);
        QCOMPARE(trend->shownSamples().first().y, y);
    }

    // Axis and maximum are both 10, so the span is zero and dividing by it would give an infinite
    // scale. The scale has to stay at 1.0 instead.
    void equalRangeKeepsThePreviousScale()
    {
        TrendRecord record = cycleRecord(5, 1);
        record.axis = 10;
        record.rangeMaximum = 10;
        Bed bed({ record });
        Trend *trend = bed.manager->trends().at(0);
        trend->setGeometry(true, 0, 400, 0, 51, 1, 200, 8);
        QCOMPARE(trend->scale(), 1.0);
        QVERIFY(std::isfinite(trend->scale()));
    }

    // The trend holds three samples. Values 1 and 2 are taken before the pause, 3 to 5 during it
    // and 6 after it. Without retaining, 3 to 5 are gone and 6, 2, 1 remain; with it the full row
    // would be 6, 5, 4, 3, 2, 1, cut to the newest three.
    void pausingKeepsOrLosesSamples_data()
    {
        QTest::addColumn<bool>("retain");
        QTest::addColumn<QList<double>>("shown");
        QTest::newRow("lost") << false << QList<double>({ 6, 2, 1 });
        QTest::newRow("kept, newest first, trimmed") << true << QList<double>({ 6, 5, 4 });
    }

    void pausingKeepsOrLosesSamples()
    {
        QFETCH(bool, retain);
        QFETCH(QList<double>, shown);
        Bed bed({ cycleRecord(5, 1, 3) });
        auto *trend = static_cast<RealtimeCycleTrend *>(bed.manager->trends().at(0));
        trend->setRetainWhilePaused(retain);
        QList<int> keys;
        // A tick of 100 is enough for one sample at cycle 1, so each call stands for one value.
        const auto sample = [&](double v) {
            bed.tags->values.insert(5, v);
            trend->tick(100, keys);
        };
        sample(1);
        sample(2);
        trend->setPaused(true);
        // The lambda appends to this same list, so the keys of the first two samples must go
        // before checking that a paused trend reports none.
        keys.clear();
        sample(3);
        sample(4);
        sample(5);
        QVERIFY(keys.isEmpty());
        trend->setPaused(false);
        // The merge happens on the next sample, ahead of it.
        QList<double> values;
        sample(6);
        for (const TrendSample &s : trend->shownSamples())
            values.append(s.value);
        QCOMPARE(values, shown);
    }

    // A sample needs both bit 15 and the trend's own bit. The answer clears these two and keeps
    // the rest: 0x8006 without 0x8004 leaves 2. Bit 18 reacts to 0x8004 just as bit 2 does, since
    // 18 - 16 = 2. With only one of the two bits set there is neither a sample nor a write.
    void triggerWordHandshake_data()
    {
        QTest::addColumn<int>("bit");
        QTest::addColumn<int>("word");
        QTest::addColumn<bool>("sampled");
        QTest::addColumn<QVariant>("written");
        QTest::newRow("0x8004 bit 2") << 2 << 0x8004 << true << QVariant(0);
        QTest::newRow("0x8004 bit 18") << 18 << 0x8004 << true << QVariant(0);
        QTest::newRow("other bits stay") << 2 << 0x8006 << true << QVariant(2);
        QTest::newRow("0x8000") << 2 << 0x8000 << false << QVariant();
        QTest::newRow("0x0004") << 2 << 0x0004 << false << QVariant();
    }

    void triggerWordHandshake()
    {
        QFETCH(int, bit);
        QFETCH(int, word);
        QFETCH(bool, sampled);
        QFETCH(QVariant, written);
        Bed bed({ bitRecord(5, 20, bit) });
        bed.tags->values.insert(5, 7.0);
        CountingChart chart;
        bed.manager->registerChart(&chart, QPoint(1, 0));
        QVERIFY(bed.tags->manageTags.contains(20));
        bed.manager->slot_tagValueChanged(20, word);
        auto *trend = static_cast<RealtimeBitTrend *>(bed.manager->trends().at(0));
        QCOMPARE(trend->shownSamples().size(), sampled ? 1 : 0);
        QCOMPARE(chart.updates, sampled ? 1 : 0);
        // Sample and repaint are already done here, while the answer to the control word waits for
        // the event loop. The check must come before processEvents(), which delivers it.
        QVERIFY(bed.tags->writes.isEmpty());   // queued
        QCoreApplication::processEvents();
        if (written.isValid()) {
            QCOMPARE(bed.tags->writes.size(), 1);
            QCOMPARE(bed.tags->writes.first().first, 20);
            QCOMPARE(bed.tags->writes.first().second.toInt(), written.toInt());
            QVERIFY(trend->shownSamples().first().time > 0);
        } else {
            QVERIFY(bed.tags->writes.isEmpty());
        }
    }

    // Batch 0 is the newest; each trigger (0x8001: bit 15 and bit 0) moves the older ones back by
    // one. A NaN in the array is stored as 0.
    void bufferTrendCopiesAndShifts()
    {
        Bed bed({ bufferRecord(10, 11, 0, 5) });
        auto *trend = static_cast<BufferBitTrend *>(bed.manager->trends().at(0));
        bed.tags->arrays.insert(10, { 1, 2, 3, 4, 5 });
        bed.manager->slot_tagValueChanged(11, 0x8001);
        QCOMPARE(trend->batch(0), QList<double>({ 1, 2, 3, 4, 5 }));
        bed.tags->arrays.insert(10, { 6, 7, 8, 9, qQNaN() });
        bed.manager->slot_tagValueChanged(11, 0x8001);
        QCOMPARE(trend->batch(0), QList<double>({ 6, 7, 8, 9, 0 }));
        QCOMPARE(trend->batch(1), QList<double>({ 1, 2, 3, 4, 5 }));
        // A disconnected array keeps batch 0 as it was; the word is still answered.
        bed.tags->arrays.remove(10);
        bed.manager->slot_tagValueChanged(11, 0x8001);
        QCOMPARE(trend->batch(0), QList<double>({ 6, 7, 8, 9, 0 }));
        // The shift still takes place without an array, so batch 1 now repeats batch 0 and 1 to 5
        // has moved further back.
        QCOMPARE(trend->batch(1), QList<double>({ 6, 7, 8, 9, 0 }));
        QCoreApplication::processEvents();
        // One answer for each of the three triggers, the one without an array included.
        QCOMPARE(bed.tags->writes.size(), 3);
    }

    // Setting a bit means reading the tag first, so a tag without a value is refused and nothing
    // is written. Setting bit 3 of 1 gives 9; clearing bit 0 then gives 8, which also relies on
    // the fake tags taking the written 9 as their new value.
    void runBitOnADisconnectedTag()
    {
        FakeTrendTags tags;
        QVERIFY(!Trend::writeTagBit(&tags, 30, 3, true));
        QVERIFY(tags.writes.isEmpty());
        tags.values.insert(30, 1);
        QVERIFY(Trend::writeTagBit(&tags, 30, 3, true));
        QCOMPARE(tags.writes.last().second.toInt(), 9);
        QVERIFY(Trend::writeTagBit(&tags, 30, 0, false));
        QCOMPARE(tags.writes.last().second.toInt(), 8);
    }

    // Of two views of one key the later one repaints, also after the first goes.
    void secondChartOfAKeyRepaints()
    {
        Bed bed({ cycleRecord(5, 1) });
        bed.tags->values.insert(5, 1.0);
        CountingChart first;
        CountingChart second;
        bed.manager->registerChart(&first, QPoint(1, 0));
        // The negative x names the same key as 1 does: both charts receive the trend, and the
        // chart can be unregistered below with the positive form.
        bed.manager->registerChart(&second, QPoint(-1, 0));
        QCOMPARE(first.trends.size(), 1);
        QCOMPARE(second.trends.size(), 1);
        bed.manager->unregisterChart(&first, QPoint(1, 0));
        // Moving the clock on by a second makes the cycle due; slot_update() then samples and
        // repaints.
        UtilsHelper::setTestClockOffset(1000);
        bed.manager->slot_update();
        QCOMPARE(first.updates, 0);
        QCOMPARE(second.updates, 1);
        bed.manager->unregisterChart(&second, QPoint(1, 0));
        QVERIFY(!bed.manager->chartOf(1));
    }

    // Charts repaint one a turn of the event loop, the first at once; a chart
    // still waiting is repainted once, and one that goes while waiting never.
    void chartsRepaintOneATurn()
    {
        QList<TrendRecord> records;
        for (int key = 1; key <= 3; ++key) {
            records.append(cycleRecord(5, 1));
            // Each trend gets a key of its own, so the three charts do not replace one another
            // although they show the same tag.
            records.last().keyLow = key;
        }
        Bed bed(records);
        bed.tags->values.insert(5, 1.0);
        CountingChart charts[3];
        for (int i = 0; i < 3; ++i)
            bed.manager->registerChart(&charts[i], QPoint(i + 1, 0));
        UtilsHelper::setTestClockOffset(1000);
        bed.manager->slot_update();
        QCOMPARE(charts[0].updates, 1);
        QCOMPARE(charts[1].updates, 0);
        // Chart 2 is still waiting for its turn from the first update when it leaves.
        bed.manager->unregisterChart(&charts[2], QPoint(3, 0));
        UtilsHelper::setTestClockOffset(2000);
        bed.manager->slot_update();
        // Chart 0 is due again but has to queue behind chart 1, which is still waiting from the
        // first update.
        QCOMPARE(charts[0].updates, 1);
        QTRY_COMPARE(charts[0].updates, 2);
        QCoreApplication::processEvents();
        // Chart 1 was due in both updates but is repainted once, as it was already in the queue at
        // the second.
        QCOMPARE(charts[1].updates, 1);
        QCOMPARE(charts[2].updates, 0);
        bed.manager->unregisterChart(&charts[0], QPoint(1, 0));
        bed.manager->unregisterChart(&charts[1], QPoint(2, 0));
    }
};

// Only a QCoreApplication is created: the tests need an event loop for queued writes and repaints,
// but no windows.
QTEST_GUILESS_MAIN(TestTrends)
#include "tst_Trends.moc"
