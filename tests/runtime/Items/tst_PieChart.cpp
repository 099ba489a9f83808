/*
 * Checks how a pie chart turns tag values into slices, labels and pixels. Most tests describe the
 * slices as a byte stream, load it with setPieData(), feed values by tag id through
 * storeTagValue() and read the result back. Spans are in sixteenths of a degree, so a full circle
 * is 5760. The chart manager is created once before the tests; one of them runs a real tag service
 * and lets the manager carry written values to two charts.
 */
#include "FakeMainWindow.h"
#include "HMIService.h"
#include "OfflineMark.h"
#include "PanelRootDir.h"
#include "PieChart.h"
#include "PieManager.h"
#include "ServiceProject.h"
#include "WriteInfo.h"

#include <QDataStream>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QScopeGuard>
#include <QStyleOptionGraphicsItem>
#include <QtTest>

namespace {

// One record of the stream; pieData() writes the members in this order.
struct SliceDef
{
    QString name;
    int tagId;
    QColor color;
};

// Puts the records one after another with no count in front, so a reader has to go on until the
// data ends.
QByteArray pieData(const QList<SliceDef> &slices)
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    // Must come before the first write, because the version fixes how strings and colours are laid
    // out.
    out.setVersion(QDataStream::Qt_4_8);
    for (const SliceDef &slice : slices)
        out << slice.name << qint32(slice.tagId) << slice.color;
    return data;
}

// Indexed without a check by load() and tenRecordsKeepEight(), so a test can have ten slices at
// most.
const QColor kColours[] = { Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan, Qt::magenta, Qt::gray, Qt::darkRed,
                            Qt::darkGreen, Qt::darkBlue };

// A chart of one slice per value, on tags 1, 2, ...
void load(PieChart &chart, const QList<qint64> &values)
{
    QList<SliceDef> defs;
    for (int i = 0; i < values.size(); ++i)
        defs.append({ QStringLiteral("s%1").arg(i), i + 1, kColours[i] });
    // The slices come first, since values are stored by tag id: load(chart, { 1, 2 }) makes "s0"
    // on tag 1 and "s1" on tag 2, then stores 1 and 2.
    chart.setPieData(pieData(defs));
    for (int i = 0; i < values.size(); ++i)
        chart.storeTagValue(i + 1, values[i]);
}

} // namespace

class tst_PieChart : public QObject
{
    Q_OBJECT

private slots:
    // Created before any chart; managerPassesChanges() fetches it later through instance().
    void initTestCase() { PieManager::createInstance(this); }
    void spansAndLabels_data();
    void spansAndLabels();
    void channelCountFollowsSlices();
    void offlineSliceMarksTheChart();
    void tenRecordsKeepEight();
    void dataMatchesPythonStream();
    void managerPassesChanges();
    void paintsColours();
};

void tst_PieChart::spansAndLabels_data()
{
    QTest::addColumn<QList<qint64>>("values");
    QTest::addColumn<int>("style");
    QTest::addColumn<QVector<int>>("spans");
    QTest::addColumn<QStringList>("labels");

    // Each third is 5760 / 3 = 1920. The labels must add up to 100, hence 34 for the last.
    QTest::newRow("thirds") << QList<qint64>{ 1, 1, 1 } << 2 << QVector<int>{ 1920, 1920, 1920 }
                            << QStringList{ "33%", "33%", "34%" };
    QTest::newRow("one and two") << QList<qint64>{ 1, 2 } << 2 << QVector<int>{ 1920, 3840 }
                                 << QStringList{ "33%", "67%" };
    // The total is 40, so 10 gives 5760 * 10 / 40 = 1440 and 30 gives 4320. The zero slice has
    // neither span nor label.
    QTest::newRow("a zero slice left out") << QList<qint64>{ 10, 0, 30 } << 1 << QVector<int>{ 1440, 4320 }
                                           << QStringList{ "10", "30" };
    // 6000000 * 5760 does not fit into 32 bits, so the calculation needs a wider type. Style 0
    // still gives one label per slice, but an empty one.
    QTest::newRow("millions") << QList<qint64>{ 6000000, 3000000 } << 0 << QVector<int>{ 3840, 1920 }
                              << QStringList{ "", "" };
    // The negative value is left out of the total too: 5 alone fills the circle, where a sum of -5
    // and 5 would be 0.
    QTest::newRow("negative left out") << QList<qint64>{ -5, 5 } << 2 << QVector<int>{ 5760 } << QStringList{ "100%" };
}

void tst_PieChart::spansAndLabels()
{
    QFETCH(QList<qint64>, values);
    QFETCH(int, style);
    QFETCH(QVector<int>, spans);
    QFETCH(QStringList, labels);

    PieChart chart;
    load(chart, values);
    chart.setValueStyle(style);
    QCOMPARE(chart.spans(), spans);
    QCOMPARE(chart.labels(), labels);
    // Counts the slices drawn and not the records loaded: 10, 0, 30 gives 2.
    QCOMPARE(chart.channelCount(), spans.size());
}

void tst_PieChart::channelCountFollowsSlices()
{
    PieChart chart;
    load(chart, { 1, 2, 3 });
    // Asking for 5 changes nothing, as the count comes from the slices with a value to show.
    chart.setChannelCount(5);
    QCOMPARE(chart.channelCount(), 3);
    chart.storeTagValue(2, QStringLiteral("#####"));
    QCOMPARE(chart.channelCount(), 2);
}

// A slice's tag offline (the pie manager hands the chart "#####") marks the
// chart; its value back clears the mark.
void tst_PieChart::offlineSliceMarksTheChart()
{
    PieChart chart;
    load(chart, { 1, 2, 3 });
    chart.storeTagValue(2, QStringLiteral("#####"));
    QVERIFY(chart.isTagOffline());
    // The pointer is tested first because it may be null.
    QVERIFY(chart.offlineMark() && chart.offlineMark()->isVisible());
    chart.storeTagValue(2, 4);
    QVERIFY(!chart.isTagOffline());
    QVERIFY(!chart.offlineMark()->isVisible());
}

void tst_PieChart::tenRecordsKeepEight()
{
    QList<SliceDef> defs;
    for (int i = 0; i < 10; ++i)
        defs.append({ QStringLiteral("slice %1").arg(i), 100 + i, kColours[i] });
    PieChart chart;
    chart.setPieData(pieData(defs));
    QCOMPARE(chart.slices().size(), 8);
    // The chart writes back just the eight kept records, byte for byte as they came in; tags 100
    // to 107 stay.
    QCOMPARE(chart.pieData(), pieData(defs.mid(0, 8)));
    QVERIFY(chart.containsTag(107));
    QVERIFY(!chart.containsTag(108));
}

// The stream as Qt 4.8 wrote it: UTF-16 names with their byte length, the
// tag id, the colour as spec, alpha, red, green, blue and padding (16 bits each).
void tst_PieChart::dataMatchesPythonStream()
{
    // Builds the bytes without Qt, so an error shared by Qt's reading and writing cannot hide.
    // Lengths are in bytes, 8 for "Temp", and 257 widens a colour value to 16 bits: 128 becomes
    // 0x8080.
    const char *script = R"(
import struct, sys
out = b''
for name, tag, (r, g, b) in [('Temp', 400, (255, 0, 0)), ('Druck', 401, (0, 128, 255)), ('', -1, (1, 2, 3))]:
    text = name.encode('utf-16-be')
    out += struct.pack('>I', len(text)) + text if name else struct.pack('>I', 0)
    out += struct.pack('>i', tag)
    out += struct.pack('>bHHHHH', 1, 0xffff, r * 257, g * 257, b * 257, 0)
sys.stdout.buffer.write(out)
)";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), { QStringLiteral("-c"), QString::fromLatin1(script) });
    QVERIFY(python.waitForFinished(10000));
    const QByteArray expected = python.readAllStandardOutput();
    // The script writes only in its last line, so an error before that leaves the output empty.
    QVERIFY(!expected.isEmpty());

    PieChart chart;
    chart.setPieData(expected);
    QCOMPARE(chart.slices().size(), 3);
    QCOMPARE(chart.slices()[1].name, QStringLiteral("Druck"));
    QCOMPARE(chart.slices()[1].tagId, 401);
    QCOMPARE(chart.slices()[1].color, QColor(0, 128, 255));
    // The literal "" makes an empty string and not a null one: it is written with length 0, as in
    // the script, while a null string would get 0xffffffff.
    QCOMPARE(pieData({ { "Temp", 400, QColor(255, 0, 0) }, { "Druck", 401, QColor(0, 128, 255) },
                       { "", -1, QColor(1, 2, 3) } }),
             expected);
}

// A tag's change reaches every chart that shows the tag, read from the tag
// service, and no other; charts are listed once and leave with their end.
void tst_PieChart::managerPassesChanges()
{
    PanelRootDir root;
    ServiceProject project;
    for (int id = 1; id <= 3; ++id)
        project.tags.append(ServiceProject::tag(id, TagType_Int16, 0, QStringLiteral("1#%1#-1").arg(600 + 4 * id)));
    QString error;
    QVERIFY2(project.write(QJsonObject{ { "connections", QJsonObject{ { "version", 2 }, { "records", QJsonArray() } } } },
                           &error),
             qPrintable(error));
    QVERIFY(project.registerResources());
    FakeMainWindow window;
    HMIService::createHMIService(false, project.path(), &window, nullptr, {}, {});
    HMIService *service = HMIService::getHMIService();
    QVERIFY(service);
    // Declared after the window, project and root directory, so it stops the service before they
    // are destroyed, also when a check fails.
    auto stop = qScopeGuard([] {
        HMIService::stop();
        HMIService::setClean();
    });
    PieManager *manager = PieManager::instance();
    {
        PieChart first;
        PieChart second;
        load(first, { 1, 1 });   // tags 1 and 2
        // Tag 3 comes before tag 2 here, so the first span belongs to tag 3. Only tag 2 is shared
        // with the first chart.
        second.setPieData(pieData({ { QStringLiteral("a"), 3, Qt::red }, { QStringLiteral("b"), 2, Qt::green } }));
        second.storeTagValue(3, 1);
        second.storeTagValue(2, 1);
        QCOMPARE(manager->charts().size(), 2);
        first.setPieData(first.pieData());
        QCOMPARE(manager->charts().size(), 2); // loaded again, listed once
        first.storeTagValue(1, 1);
        first.storeTagValue(2, 1);

        QCOMPARE(service->writeTagValue(1, 3, WriteInfo()), 1);
        manager->slot_tagValueChanged(1, 3);
        // Tag 1 is now 3 against 1 for tag 2: 4320 and 1440. The second chart does not show tag 1
        // and keeps its halves.
        QCOMPARE(first.spans(), (QVector<int>{ 4320, 1440 }));
        QCOMPARE(second.spans(), (QVector<int>{ 2880, 2880 }));
        QCOMPARE(service->writeTagValue(2, 3, WriteInfo()), 1);
        manager->slot_tagValueChanged(2, 3);
        QCOMPARE(first.spans(), (QVector<int>{ 2880, 2880 }));
        // Tag 3 is still 1 and tag 2 is now 3, so the larger span is the second one.
        QCOMPARE(second.spans(), (QVector<int>{ 1440, 4320 }));
    }
    // Both charts ended with the block above, and the manager must have dropped them.
    QVERIFY(manager->charts().isEmpty());
}

void tst_PieChart::paintsColours()
{
    PieChart chart;
    chart.setGeometry(QRectF(0, 0, 200, 125));
    load(chart, { 1, 1 });
    QImage image(200, 125, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    QStyleOptionGraphicsItem option;
    // A default option has an empty exposed rectangle, so the whole chart is marked as needing
    // paint.
    option.exposedRect = QRectF(0, 0, 200, 125);
    chart.paint(&painter, &option, nullptr);
    painter.end();
    // First slice (red) from 3 o'clock counter-clockwise: the upper half; green the lower.
    QCOMPARE(image.pixelColor(100, 20), QColor(Qt::red));
    QCOMPARE(image.pixelColor(100, 80), QColor(Qt::green));
    // The shaded side under the front half.
    const QColor side = image.pixelColor(100, 112);
    // A darker green: the bounds exclude the black background, the full green of the top and the
    // red slice.
    QVERIFY(side.green() > 100 && side.green() < 255 && side.red() < 50);
}

QTEST_MAIN(tst_PieChart)
#include "tst_PieChart.moc"
