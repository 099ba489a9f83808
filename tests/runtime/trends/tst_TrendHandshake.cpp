// The trigger-word handshake of a bit trend against the libmodbus test
// server, through the real tag service: the panel takes its sample and
// answers with bit 15 and its bit cleared; words without both bits are left
// alone; the run bit is never written to a tag that is not connected.
#include "HMIService.h"
#include "ItemTestBed.h"
#include "RealtimeBitTrend.h"
#include "TrendManager.h"
#include "TrendRecord.h"
#include "TrendTags.h"

#include <QtTest>

// One bed and one manager are built in initTestCase and shared by all tests, so a test has to
// leave the trigger word and the samples in a state the next one can start from.
class tst_TrendHandshake : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void triggerWord_data();
    void triggerWord();
    void runBitOnADisconnectedTag();

private:
    std::unique_ptr<ItemTestBed> m_bed;
    std::unique_ptr<TrendManager> m_manager;
};

void tst_TrendHandshake::initTestCase()
{
    m_bed = std::make_unique<ItemTestBed>();
    QVERIFY2(m_bed->start(), qPrintable(m_bed->error()));
    TrendRecord record;
    record.type = TrendRecord::RealtimeBit;
    record.keyLow = 1;
    record.own[0] = ItemTestBed::I16;
    record.own[2] = ItemTestBed::U16;
    record.own[3] = ItemTestBed::Word;
    record.own[6] = 18;   // bit 2
    m_manager = std::make_unique<TrendManager>(nullptr, QMap<int, int>(), std::make_unique<ServiceTrendTags>());
    // The record is written and read back with the same version constant, so the trend under test
    // comes through the stored form rather than being built directly.
    m_manager->load(TrendRecord::writeAll({ record }, VERSION_1_4_0_76), VERSION_1_4_0_76);
    QCOMPARE(m_manager->trends().size(), 1);
    HMIService *service = m_bed->service();
    // The lambda below drops words of tags for which this is false, so without it no trigger would
    // reach the manager and the rows would fail for an unclear reason.
    QVERIFY(service->isTrendManageTag(ItemTestBed::Word));
    // What the main window does with the service's trigger words.
    connect(service, &HMIService::arrayTagValueChanged, m_manager.get(),
            [this, service](int tagId, const QVariant &value, bool fromController) {
                // Changes that do not come from the controller are skipped, so only words read
                // from the server act as triggers.
                if (fromController && service->isTrendManageTag(tagId))
                    m_manager->slot_tagValueChanged(tagId, value.toInt());
            });
}

void tst_TrendHandshake::cleanupTestCase()
{
    // The manager goes first. It is the context object of the connection, so its destruction also
    // disconnects the lambda before the service is torn down with the bed.
    m_manager.reset();
    m_bed.reset();
}

void tst_TrendHandshake::triggerWord_data()
{
    QTest::addColumn<int>("word");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("samples");
    QTest::newRow("0x8004") << 0x8004 << 0 << 1;
    QTest::newRow("0x8000: nothing to take") << 0x8000 << 0x8000 << 0;
    QTest::newRow("0x0004: no bit 15") << 0x0004 << 0x0004 << 0;
    // 0x8006 holds bits 15, 2 and 1. Clearing bit 15 and the trend's own bit 2 leaves 0x0002.
    QTest::newRow("0x8006: another trend's bit stays") << 0x8006 << 0x0002 << 1;
}

void tst_TrendHandshake::triggerWord()
{
    QFETCH(int, word);
    QFETCH(int, answer);
    QFETCH(int, samples);
    auto *trend = static_cast<RealtimeBitTrend *>(m_manager->trends().first());
    // The same trend serves each row, so old samples are dropped to let the count start from 0.
    trend->clear();
    const int reg = ItemTestBed::registerOf(ItemTestBed::Word);
    QVERIFY(m_bed->setServerWords(ItemTestBed::registerOf(ItemTestBed::I16), { 321 }));
    // The value has to reach the tag before the trigger word is set, or the sample could be taken
    // from an older reading.
    QVERIFY(m_bed->waitTagValue(ItemTestBed::I16, 321));
    QVERIFY(m_bed->setServerWords(reg, { quint16(word) }));
    if (answer != word) {
        QTRY_COMPARE_WITH_TIMEOUT(m_bed->serverWord(ItemTestBed::Word), answer, ItemTestBed::WaitMs);
    } else {
        QVERIFY(m_bed->waitTagValue(ItemTestBed::Word, word));
        // An unanswered word already equals the expected one, so comparing at once would prove
        // nothing. The test waits until the panel has read the word, then gives it time for a
        // wrong answer.
        QTest::qWait(ItemTestBed::QuietMs);
        QCOMPARE(m_bed->serverWord(ItemTestBed::Word), word);
    }
    QCOMPARE(trend->shownSamples().size(), samples);
    if (samples)
        QCOMPARE(trend->shownSamples().first().value, 321.0);
    QVERIFY(m_bed->setServerWords(reg, { 0 }));
    // Waiting for the 0 to be read makes the next row's word a real change of the tag.
    QVERIFY(m_bed->waitTagValue(ItemTestBed::Word, 0));
}

void tst_TrendHandshake::runBitOnADisconnectedTag()
{
    ServiceTrendTags tags;
    QVERIFY(!Trend::writeTagBit(&tags, ItemTestBed::DeadMin, 3, true));
    QVERIFY(Trend::writeTagBit(&tags, ItemTestBed::U16, 3, true));
    // Bit 3 is the mask 8. The other bits of the word are left out of the comparison, and the
    // check polls because the write takes time to reach the server.
    QTRY_COMPARE_WITH_TIMEOUT(m_bed->serverWord(ItemTestBed::U16) & 8, 8, ItemTestBed::WaitMs);
}

QTEST_MAIN(tst_TrendHandshake)
#include "tst_TrendHandshake.moc"
