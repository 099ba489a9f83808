// The XY curve and the dynamic curve over fake tags: channel records,
// sampling, arrays, history pages, control values, scales and shapes.
#include "ButtonItem.h"
#include "CurveRecords.h"
#include "DynCurve.h"
#include "FakeTrendTags.h"
#include "PaintRecorder.h"
#include "SqliteShell.h"
#include "XYCurve.h"
#include "XyManager.h"

#include <QPainter>
#include <QTemporaryDir>
#include <QtMath>
#include <QtTest>

namespace {

XyChannelRecord channel(int x, int y)
{
    XyChannelRecord c;
    c.xTagId = x;
    c.yTagId = y;
    return c;
}

// Every operation carries the transform it was drawn with, so the points are mapped to device
// pixels here and tests can compare positions whatever scaling or rotation the item used. Points
// come in pairs; an odd last one is dropped.
QList<QLineF> mappedLines(const PaintRecorder &device)
{
    QList<QLineF> lines;
    for (const PaintRecorder::Operation &op : device.operations(PaintRecorder::Lines)) {
        for (int i = 0; i + 1 < op.points.size(); i += 2)
            lines.append(QLineF(op.transform.map(op.points.at(i)), op.transform.map(op.points.at(i + 1))));
    }
    return lines;
}

// Rotations leave small rounding errors, so a hundredth of a pixel on each axis counts as equal.
bool near(const QPointF &a, const QPointF &b)
{
    return qAbs(a.x() - b.x()) < 0.01 && qAbs(a.y() - b.y()) < 0.01;
}

} // namespace

class TestCurves : public QObject
{
    Q_OBJECT

private:
    // Points into the object owned by m_manager, so it is valid only between init() and cleanup().
    FakeTrendTags *m_tags = nullptr;
    std::unique_ptr<XyManager> m_manager;

    // Channels go through the stream format 1, because format 0 does not carry the start tag that
    // some tests need.
    std::unique_ptr<XYCurve> curve(const QList<XyChannelRecord> &channels, const QRectF &g = QRectF(0, 0, 400, 200))
    {
        auto item = std::make_unique<XYCurve>();
        item->setGeometry(g);
        item->setXyChannelData(XyChannelStream::write(channels, QVariant(1)));
        return item;
    }

    void paintOn(QGraphicsItem &item, PaintRecorder &device)
    {
        // The painter ends with this scope, before the test looks at what the device recorded.
        QPainter painter(&device);
        item.paint(&painter, nullptr, nullptr);
    }

private slots:
    // Curves are handed neither tags nor a manager, so the instance must be in place before a test
    // builds its first curve. Each row gets fresh tags, so no value or write is carried over.
    void init()
    {
        auto tags = std::make_unique<FakeTrendTags>();
        m_tags = tags.get();
        m_manager = std::make_unique<XyManager>(nullptr, std::move(tags));
        m_manager->makeInstance();
    }

    void cleanup() { m_manager.reset(); }

    void channelStreamFormats_data()
    {
        QTest::addColumn<QVariant>("format");
        QTest::addColumn<int>("flag");
        // Puts the version in the low 48 bits and 0x0301 in the 16 bits above it; flagOf() has to
        // find the version in spite of the upper part.
        const auto version = [](int a, int b, int c, int d) {
            return QVariant(ShortVersionInfo::make(a, b, c, d).toULongLong() | (Q_UINT64_C(0x0301) << 48));
        };
        QTest::newRow("int 0") << QVariant(0) << 0;
        QTest::newRow("int 1") << QVariant(1) << 1;
        QTest::newRow("negative") << QVariant(-1) << -1;
        QTest::newRow("0.8.8.32") << version(0, 8, 8, 32) << 0;
        QTest::newRow("0.8.8.33") << version(0, 8, 8, 33) << 1;
        QTest::newRow("0.8.8.36") << version(0, 8, 8, 36) << 0;
        QTest::newRow("0.9.0.5") << version(0, 9, 0, 5) << 1;
    }

    void channelStreamFormats()
    {
        QFETCH(QVariant, format);
        QFETCH(int, flag);
        QCOMPARE(XyChannelStream::flagOf(format), flag);
        XyChannelRecord c = channel(3, 4);
        c.startTagId = 9;
        c.color = Qt::blue;
        const QByteArray bytes = XyChannelStream::write({ c, c }, format);
        const QList<XyChannelRecord> read = XyChannelStream::read(bytes);
        QCOMPARE(read.size(), 2);
        // A negative flag still yields the right number of channels, but each is left at its
        // defaults.
        if (flag < 0) {
            QCOMPARE(read.first(), XyChannelRecord());
            return;
        }
        QCOMPARE(read.first().xTagId, 3);
        QCOMPARE(read.first().color, QColor(Qt::blue));
        // Format 0 has no place for the start tag, so it comes back as -1 although 9 was written.
        QCOMPARE(read.first().startTagId, flag == 0 ? -1 : 9);
        // The old layout is 12 bytes shorter per channel.
        QCOMPARE(bytes.size(), XyChannelStream::write({}, format).size() + 2 * (flag ? 100 : 88));
        // A count far beyond the data reads nothing.
        QByteArray damaged = bytes;
        // A stream without channels ends with its count, so the count is the last four bytes of
        // that header. Read with the high byte first, 00ffffff asks for 16777215 channels.
        const int countAt = XyChannelStream::write({}, format).size() - 4;
        damaged.replace(countAt, 4, QByteArray::fromHex("00ffffff"));
        QVERIFY(XyChannelStream::read(damaged).isEmpty());
    }

    // An unreadable y value counts as 0, so each sample adds the point (5, 0). After 21 points the
    // next call does not push out the oldest one but empties the trace.
    void sampledChannelGrowsThenEmpties()
    {
        auto item = curve({ channel(1, 2) });
        item->slot_startTrend();
        m_tags->values.insert(1, 5);
        m_tags->values.insert(2, QStringLiteral("#####"));
        for (int i = 0; i < 21; ++i)
            item->slot_tagIdChanged(QVariant(), 0, 1);
        QCOMPARE(item->channels().first().points.size(), 21);
        QCOMPARE(item->channels().first().points.last(), QPointF(5, 0));
        item->slot_tagIdChanged(QVariant(), 0, 1);
        QVERIFY(item->channels().first().points.isEmpty());
    }

    void pointCountAndLimitsFromTags_data()
    {
        QTest::addColumn<QVariant>("count");
        // The count read from the tag is held between 0 and 1000: 5000 becomes 1000 and -3 becomes
        // 0.
        QTest::addColumn<int>("expected");
        QTest::newRow("5000") << QVariant(5000) << 1000;
        QTest::newRow("-3") << QVariant(-3) << 0;
    }

    void pointCountAndLimitsFromTags()
    {
        QFETCH(QVariant, count);
        QFETCH(int, expected);
        XyChannelRecord c = channel(1, 2);
        c.pointCountTagId = 7;
        // Both axes are given an empty range, 10 to 10, which could not be scaled. refreshLimits()
        // has to open it by 1, and which end moves depends on whether a tag supplies the maximum.
        c.xMin = 10;
        c.xMax = 10;
        c.yMaxTagId = 8;
        c.yMin = 10;
        auto item = curve({ c });
        m_tags->values.insert(7, count);
        m_tags->values.insert(8, 10);
        // A copy of the channel: the results are read from ch, and the channel inside the item
        // does not change.
        XyChannel ch = item->channels().first();
        item->refreshLimits(ch);
        QCOMPARE(ch.record.pointCount, expected);
        QCOMPARE(ch.record.xMin, 9.0);    // no X max tag: the minimum moves
        QCOMPARE(ch.record.yMax, 11.0);   // a Y max tag: the maximum moves
        // A limit that is not a finite number is ignored.
        m_tags->values.insert(8, qInf());
        item->refreshLimits(ch);
        QCOMPARE(ch.record.yMax, 11.0);
    }

    // One array holds x and y in turn, so the channel needs no y tag. Seven values make three full
    // pairs, and the last x, 7, gets a y of 0.
    void interleavedArray()
    {
        XyChannelRecord c = channel(20, -1);
        c.interleaved = true;
        auto item = curve({ c });
        m_tags->arrays.insert(20, { 1, 2, 3, 4, 5, 6, 7 });
        XyChannel ch = item->channels().first();
        item->updateArrayChannel(ch);
        QCOMPARE(ch.points, QList<QPointF>({ { 1, 2 }, { 3, 4 }, { 5, 6 }, { 7, 0 } }));
    }

    // Control value 1 loads the arrays and 2 clears the points. The number loaded is the smallest
    // of the point count 3, the 4 x values and the 2 y values, so 2.
    void controlValues()
    {
        XyChannelRecord c = channel(20, 21);
        c.controlTagId = 30;
        c.pointCount = 3;
        auto item = curve({ c });
        m_tags->arrays.insert(20, { 1, 2, 3, 4 });
        m_tags->arrays.insert(21, { 5, 6 });
        item->slot_xyContorTagIdChanged(1, 0, 30);
        item->delayUpdateChannelDatas();
        QCOMPARE(item->channels().first().points, QList<QPointF>({ { 1, 5 }, { 2, 6 } }));
        item->slot_xyContorTagIdChanged(2, 0, 30);
        // The slot only notes the request: the points are still there until
        // delayUpdateChannelDatas() carries it out.
        QCOMPARE(item->channels().first().points.size(), 2);
        item->delayUpdateChannelDatas();
        QVERIFY(item->channels().first().points.isEmpty());
    }

    void arrayChangeArrivesThroughTheManager()
    {
        XyChannelRecord c = channel(20, 21);
        auto item = curve({ c });
        QVERIFY(m_tags->xyTags.contains(20));
        // Each entry names an array tag and the first and last id of its elements. Ids 100 to 109
        // therefore lead to array 20, so a change of 105 counts as a change of 20. The range 0 to
        // 1 is not taken over, as the check on id 1 shows.
        m_manager->setArrayTags(XyArrayInfo::write({ { 20, 100, 109, 0 }, { 20, 0, 1, 0 }, { -1, 0, 5, 0 } }));
        QVERIFY(m_manager->containsTag(105));
        QVERIFY(!m_manager->containsTag(1));
        QCOMPARE(m_manager->arrayTagOf(105), 20);
        item->slot_startTrend();
        PaintRecorder device;
        paintOn(*item, device);
        // Painting clears the flag, so that the change of tag 105 below is the only thing that can
        // set it again.
        QVERIFY(!item->needsRefresh());
        m_manager->slot_tagValueChanged(105, 0);
        QVERIFY(item->needsRefresh());
    }

    // The start tag works both ways: starting the curve writes true to it, and a change of the tag
    // starts or stops the curve.
    void startWritesItsTag()
    {
        XyChannelRecord c = channel(1, 2);
        c.startTagId = 40;
        auto item = curve({ c }, QRectF(0, 0, 400, 200));
        XyChannel ch = item->channels().first();
        item->refreshLimits(ch);
        QCOMPARE(item->startTagId(), 40);
        item->slot_startTrend();
        QCOMPARE(m_tags->writes.last(), qMakePair(40, QVariant(true)));
        QVERIFY(!item->isStopped());
        // "#####" is no value, so it must not be taken for false and stop a running curve.
        item->slot_startTagIdChanged(QStringLiteral("#####"), 0, 40);
        QVERIFY(!item->isStopped());
        item->slot_startTagIdChanged(false, 0, 40);
        QVERIFY(item->isStopped());
    }

    // The first press, before any sample refreshed the channels, writes the tag.
    void startWritesItsTagOnTheFirstPress()
    {
        XyChannelRecord c = channel(1, 2);
        c.startTagId = 40;
        auto item = curve({ c }, QRectF(0, 0, 400, 200));
        item->slot_startTrend();
        QVERIFY(!m_tags->writes.isEmpty());
        QCOMPARE(m_tags->writes.last(), qMakePair(40, QVariant(true)));
    }

    void historyPages()
    {
        QTemporaryDir dir;
        const QString db = dir.filePath(QStringLiteral("log.db"));
        // ValId 1 is the x tag and 2 the y tag. Rows are paired by their time, not by their order,
        // which is why y comes first in the first second. The third second has no y row, and its
        // point gets a y of 0. An empty string from sqliteQuery() means success.
        QCOMPARE(sqliteQuery(db, QStringLiteral(
                     "create table datalog_2 (RowCount INTEGER PRIMARY KEY AUTOINCREMENT, TagName TEXT, Value TEXT,"
                     " Validity INTEGER, DateTime TEXT, ValId INTEGER);"
                     "insert into datalog_2 (TagName, Value, Validity, DateTime, ValId) values"
                     " ('y', '11', 1, '2026-01-10 08:00:01.000', 2), ('x', '1', 1, '2026-01-10 08:00:01.000', 1),"
                     " ('x', '2', 1, '2026-01-10 08:00:02.000', 1), ('y', '12', 1, '2026-01-10 08:00:02.000', 2),"
                     " ('x', '3', 1, '2026-01-10 08:00:03.000', 1);")),
                 QString());
        m_tags->logFiles.insert(2, db);
        auto item = curve({ channel(1, 2) });
        item->setDataLogTagId(2);
        item->setLogTimeId(50);
        // Without a position Left reads nothing and is disabled.
        item->slot_goNext();
        QVERIFY(!item->button(1)->isEnabled());
        // Sets the position just before the first row. slot_goPrevious() then reads the rows that
        // follow it in time, and the position moves to the time of the last row read.
        item->slot_datalogTimeTagValueChanged(QStringLiteral("2026-01-10 08:00:00"), 0, 50);
        item->slot_goPrevious();
        QCOMPARE(item->channels().first().points, QList<QPointF>({ { 1, 11 }, { 2, 12 }, { 3, 0 } }));
        QVERIFY(item->button(1)->isEnabled());
        QCOMPARE(item->positionTime(), QStringLiteral("2026-01-10 08:00:03.000"));
        // Closes the connections before dir goes out of scope and deletes the log file, which
        // Windows refuses while the file is open.
        m_tags->removeConnections();
    }

    // Ticks stand 5 units apart over a length of 399.5 pixels. From 0 to 100 that makes 20 steps
    // of 399.5 / 20 = 19.975 pixels, with a label at every fourth tick; from 0 to 10 it makes 2
    // steps of 199.75 pixels, each labelled.
    void xScale_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("xMax");
        QTest::addColumn<double>("firstStep");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("400 px") << 400.0 << 100.0 << 19.975 << QStringList({ "0", "20", "40", "60", "80", "100" });
        QTest::newRow("0 to 10") << 400.0 << 10.0 << 199.75 << QStringList({ "0", "5", "10" });
    }

    void xScale()
    {
        QFETCH(double, width);
        QFETCH(double, xMax);
        QFETCH(double, firstStep);
        QFETCH(QStringList, labels);
        XyChannelRecord c = channel(1, 2);
        c.xMax = xMax;
        auto item = curve({ c }, QRectF(0, 0, width, 200));
        item->setShowMarkLabels(true);
        PaintRecorder device(QSize(600, 400));
        paintOn(*item, device);
        QList<double> ticks;
        for (const QLineF &l : mappedLines(device)) {
            // Ticks of the x axis are the vertical lines that start on the lower edge of the plot,
            // y = 200, and point down. This sets them apart from the grid and the y axis.
            if (l.y1() == 200 && l.x1() == l.x2() && l.y2() > 200)
                ticks.append(l.x1());
        }
        QVERIFY(ticks.size() > 2);
        QVERIFY(qAbs(ticks.at(1) - ticks.at(0) - firstStep) < 1e-6);
        QStringList texts;
        for (const PaintRecorder::Operation &op : device.operations(PaintRecorder::Text)) {
            if (op.rect.y() > 200 && op.rect.x() >= 0)   // the Y labels stand left of the plot
                texts.append(op.text);
        }
        QCOMPARE(texts, labels);
    }

    // At 60 pixels the usual step would be 59.5 / 20 = 2.975 pixels, too tight to read, so at
    // least twice that, 5.95, is expected.
    void narrowScaleDoublesItsStep()
    {
        auto item = curve({ channel(1, 2) }, QRectF(0, 0, 60, 200));
        item->setShowMarkLabels(true);
        PaintRecorder device(QSize(600, 400));
        paintOn(*item, device);
        QList<double> ticks;
        for (const QLineF &l : mappedLines(device)) {
            if (l.y1() == 200 && l.x1() == l.x2() && l.y2() > 200)
                ticks.append(l.x1());
        }
        QVERIFY(ticks.size() > 2);
        QVERIFY(ticks.at(1) - ticks.at(0) >= 2 * 2.975 - 1e-6);
    }

    // A limit such as 1e-17 is rounding noise and has to be labelled "0", not in exponent form.
    void tinyValuesReadZeroAndInfiniteLimitsEnd()
    {
        XyChannelRecord c = channel(1, 2);
        c.yMin = 1e-17;
        c.yMaxTagId = 9;
        auto item = curve({ c });
        item->setShowMarkLabels(true);
        // Stepping towards an infinite maximum would never finish. The test passes only if the
        // limit is ignored and painting returns.
        m_tags->values.insert(9, qInf());
        PaintRecorder device(QSize(600, 400));
        paintOn(*item, device);
        QStringList texts;
        for (const PaintRecorder::Operation &op : device.operations(PaintRecorder::Text))
            texts.append(op.text);
        QVERIFY(texts.contains(QStringLiteral("0")));
        QVERIFY(!texts.join(QLatin1Char(' ')).contains(QStringLiteral("e-17")));
    }

    void guidesAndButtonsLayout()
    {
        auto item = curve({ channel(1, 2) });
        item->setXGuidesNumber(3);
        // Three guides cut the width of 400 into four equal parts, so they stand at 100, 200 and
        // 300.
        QCOMPARE(item->guides().size(), 3);
        QCOMPARE(item->guides().at(0).x1(), 100.0);
        QCOMPARE(item->guides().at(2).x1(), 300.0);
        item->setShowButtons(true);
        QCOMPARE(item->boundingRect().height() - 200, 82.0);
        QVERIFY(item->button(0)->isVisible());
        // A curve only 100 pixels wide keeps its buttons hidden even when they are switched on.
        auto narrow = curve({ channel(1, 2) }, QRectF(0, 0, 100, 100));
        narrow->setShowButtons(true);
        QVERIFY(!narrow->button(0)->isVisible());
        // The plot image is drawn by the delayed refresh after a paint.
        PaintRecorder device(QSize(600, 400));
        paintOn(*item, device);
        QVERIFY(item->needsRefresh() == false);
        // The refresh runs from the event loop, which QTRY_VERIFY keeps going while it waits; a
        // plain QVERIFY would look too early.
        QTRY_VERIFY(!item->plotImage().isNull());
    }

    // Dynamic curve: two lines of lengths 100 and 50 turning by 90 degrees.
    void dynamicCurveShapes_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QPointF>("firstEnd");
        QTest::addColumn<QPointF>("secondEnd");
        // The second line starts where the first ends, and angles add up. Without rotation, 100 at
        // 0 degrees ends at (100, 0), and 50 at 90 degrees goes on to (100, 50), downwards, as y
        // grows down the screen. A rotation of 90 turns both, giving (0, 100) and (-50, 100).
        QTest::newRow("no rotation") << 0 << QPointF(100, 0) << QPointF(100, 50);
        QTest::newRow("rotation 90") << 90 << QPointF(0, 100) << QPointF(-50, 100);
    }

    void dynamicCurveShapes()
    {
        QFETCH(int, rotation);
        QFETCH(QPointF, firstEnd);
        QFETCH(QPointF, secondEnd);
        DynCurve item;
        item.setGeometry(QRectF(0, 0, 300, 300));
        item.setLineNum(2);
        item.setDynCurveRotationTag(60);
        // The first two numbers of each entry are the length tag and the angle tag; -1 means no
        // tag.
        item.setDynCurveData(DynCurveStream::write({ { 1, 2, -1, -1, -1 }, { 3, 4, -1, -1, -1 } }));
        // The stream is filled up to a fixed number of lines, so the size here says nothing about
        // how many are drawn; setLineNum() decides that.
        QCOMPARE(item.lines().size(), DynCurveStream::PaddedCount);
        m_tags->values = { { 1, 100 }, { 2, 0 }, { 3, 50 }, { 4, 90 }, { 60, rotation } };
        item.slot_dynCurveTagsIdChanged(QVariant(), 0, 1);
        PaintRecorder device(QSize(300, 300));
        paintOn(item, device);
        const QList<QLineF> lines = mappedLines(device);
        QCOMPARE(lines.size(), 2);
        const QPointF centre(150, 150);
        QVERIFY(near(lines.at(0).p1(), centre));
        QVERIFY2(near(lines.at(0).p2(), centre + firstEnd), qPrintable(QString("%1 %2").arg(lines.at(0).x2()).arg(lines.at(0).y2())));
        QVERIFY(near(lines.at(1).p2(), centre + secondEnd));
        QString texts;
        for (const PaintRecorder::Operation &op : device.operations(PaintRecorder::Text))
            texts += op.text;
        // The two labels "1-100" and "2-50", number and length, joined after their spaces are
        // taken out.
        QCOMPARE(texts.remove(QLatin1Char(' ')), QStringLiteral("1-1002-50"));
        QCOMPARE(device.operations(PaintRecorder::Text).first().pen.color(), QColor(Qt::red));
        // Ids of -1 are left out, and the rotation tag comes after those of the lines.
        QCOMPARE(item.boundTagIds(), QList<int>({ 1, 2, 3, 4, 60 }));
    }

    // The drawing may reach (160 - 10) / 2 = 75 pixels from the centre. A length of 600 is shrunk
    // to 75 / 600 = 0.125. At scale 2, a length of 30 needs 60 pixels and fits, but 50 would need
    // 100 and is held at 75 / 50 = 1.5. Scales of 0 and below count as 1.
    void dynamicCurveScales_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<double>("curveScale");
        QTest::addColumn<double>("scale");
        QTest::newRow("oversize") << 600 << 1.0 << 0.125;
        QTest::newRow("curveScale 2") << 30 << 2.0 << 2.0;
        QTest::newRow("curveScale 2, too large") << 50 << 2.0 << 1.5;
        QTest::newRow("curveScale 0") << 50 << 0.0 << 1.0;
        QTest::newRow("curveScale -1") << 50 << -1.0 << 1.0;
        QTest::newRow("scale 4") << 15 << 4.0 << 4.0;
    }

    void dynamicCurveScales()
    {
        QFETCH(int, length);
        QFETCH(double, curveScale);
        QFETCH(double, scale);
        DynCurve item;
        item.setGeometry(QRectF(0, 0, 160, 160));
        item.setCurveScale(curveScale);
        item.setShowNum(false);
        item.setDynCurveData(DynCurveStream::write({ { 1, -1, -1, -1, -1 } }));
        m_tags->values = { { 1, length } };
        item.slot_dynCurveTagsIdChanged(QVariant(), 0, 1);
        PaintRecorder device(QSize(160, 160));
        paintOn(item, device);
        QCOMPARE(double(item.drawingScale()), scale);
        const auto ops = device.operations(PaintRecorder::Lines);
        QCOMPARE(ops.size(), 1);
        // The pen keeps 3 screen pixels at any scale.
        QVERIFY(qAbs(ops.first().pen.widthF() * ops.first().transform.m11() - 3) < 1e-4);
        const QLineF line = mappedLines(device).first();
        // Whatever scale was asked for, the line on the device stays within the 75 pixels.
        QVERIFY(line.length() <= (160 - 10) / 2 + 1e-3);
    }

    void dynamicCurveArc()
    {
        DynCurve item;
        item.setGeometry(QRectF(0, 0, 600, 600));
        item.setLineType(1);
        item.setLineNum(2);
        // With line type 1 the fifth tag tells an arc (1) from a straight line (0). For an arc the
        // first two tags give its length and radius, not length and angle.
        item.setDynCurveData(DynCurveStream::write({ { 1, 2, -1, -1, 3 }, { 4, 5, -1, -1, 6 } }));
        m_tags->values = { { 1, 157 }, { 2, 100 }, { 3, 1 }, { 4, 50 }, { 5, 0 }, { 6, 0 } };
        item.slot_dynCurveTagsIdChanged(QVariant(), 0, 1);
        PaintRecorder device(QSize(600, 600));
        paintOn(item, device);
        QCOMPARE(item.arcs().size(), 1);
        // The angle is length by radius: 157 / 100 = 1.57 radians, or 89.954 degrees. Qt counts
        // arcs in sixteenths of a degree, so that is 1439.27, cut to 1439; the minus sign means
        // clockwise.
        QCOMPARE(item.arcs().first().span16, -1439);
        QCOMPARE(item.arcs().first().arcRect.width(), 200.0);
        // The next segment leaves the arc's end along its tangent.
        const QLineF closing = item.arcs().first().closing;
        const QList<QLineF> lines = mappedLines(device);
        QCOMPARE(lines.size(), 1);
        // The arc is kept relative to the centre of the item, hence the added (300, 300).
        QVERIFY(near(lines.first().p1(), closing.p2() + QPointF(300, 300)));
        QVERIFY(qAbs(lines.first().angle() - closing.angle()) < 0.01);
    }

    void dynamicCurveStartPointAndFormats_data()
    {
        QTest::addColumn<int>("curvePos");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("moved");
        // The start point tag moves the curve only when the position is 0 and the line type is not
        // 2; each of the other rows breaks one of these conditions.
        QTest::newRow("own start") << 0 << 0 << true;
        QTest::newRow("centred") << 1 << 0 << false;
        QTest::newRow("two chains") << 0 << 2 << false;
    }

    void dynamicCurveStartPointAndFormats()
    {
        QFETCH(int, curvePos);
        QFETCH(int, type);
        QFETCH(bool, moved);
        DynCurve item;
        item.setGeometry(QRectF(0, 0, 300, 300));
        item.setCurvePos(curvePos);
        item.setLineType(type);
        item.setStartPointX(70);
        item.setDynCurveData(DynCurveStream::write({ { 1, -1, -1, -1, -1 } }));
        m_tags->values = { { 1, 40 }, { 70, 0 } };
        item.slot_dynCurveTagsIdChanged(QVariant(), 0, 1);
        PaintRecorder before(QSize(300, 300));
        paintOn(item, before);
        // The start moves from 0 to 30 between two paintings, and only the first line of each is
        // compared.
        m_tags->values.insert(70, 30);
        item.slot_dynCurveTagsIdChanged(QVariant(), 0, 70);
        PaintRecorder after(QSize(300, 300));
        paintOn(item, after);
        QCOMPARE(mappedLines(before).first() != mappedLines(after).first(), moved);

        DynCurve::Label label { QPointF(), QStringLiteral("1"), QStringLiteral("40") };
        // Format 1 shows the value alone and format 2 the number with the value in brackets, both
        // with their padding spaces. A format outside the known ones, such as 3, gives an empty
        // label.
        item.setDispalyFormat(1);
        QCOMPARE(item.labelText(label), QStringLiteral(" 40 "));
        item.setDispalyFormat(2);
        QCOMPARE(item.labelText(label), QStringLiteral(" 1(40)  "));
        item.setDispalyFormat(3);
        QCOMPARE(item.labelText(label), QString());
    }
};

QTEST_MAIN(TestCurves)
#include "tst_Curves.moc"
