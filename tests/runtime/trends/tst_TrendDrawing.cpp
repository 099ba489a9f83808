// What each trend class draws, read back from a recording paint device.
#include "BufferBitTrend.h"
#include "LogTrend.h"
#include "LogTrendData.h"
#include "PaintRecorder.h"
#include "RealtimeCycleTrend.h"
#include "TrendFixtures.h"
#include "TrendPolyline.h"
#include "TrendTime.h"
#include "UtilsHelper.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

#include <cmath>

using namespace TrendFixtures;

namespace {

// Ten samples a second apart, the newest last taken; returns the newest time.
qint64 sampleTen(Bed &bed, RealtimeCycleTrend *trend)
{
    // Feeds tag 5 the values 0, 10, ... 90 while the test clock moves on one second per step, so
    // the samples get distinct times. The caller's record has to read tag 5, as cycleRecord(5, 10)
    // does in the tests here. The clock offset is left at 9000 ms afterwards. The newest sample
    // stands first in shownSamples(), so its time is the one returned.
    QList<int> keys;
    for (int i = 0; i < 10; ++i) {
        UtilsHelper::setTestClockOffset(qint64(i) * 1000);
        bed.tags->values.insert(5, double(i * 10));
        trend->tick(1000, keys);
    }
    return trend->shownSamples().first().time;
}

} // namespace

// Each test that draws a trend builds its own Bed, fixes the geometry, feeds samples, paints into
// a PaintRecorder and reads the recorded operations back. The painter is ended before the
// recording is read. The expected coordinates follow from the geometry: a bottom edge at 200 and a
// range of 0 to 100 give 2 px per unit, so 30 lands at y 140.
class TestTrendDrawing : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this after every test function and every data row, also after a failed one, so
    // the offset that sampleTen leaves behind cannot shift the times of the next test.
    void cleanup() { UtilsHelper::setTestClockOffset(0); }

    void oscillographCurveEndsAtTheXEnd()
    {
        Bed bed({ cycleRecord(5, 10) });
        // The cast is unchecked, so it holds only as long as the record given to the Bed makes a
        // trend of this class.
        auto *trend = static_cast<RealtimeCycleTrend *>(bed.manager->trends().at(0));
        trend->setLiveScroll(false);
        trend->setGeometry(true, 0, 400, 0, 51, 0, 200, 8);
        // A 400 px span at 8 px per sample has 50 steps and so 51 points, both edges included.
        QCOMPARE(trend->pointCount(), 51);
        const qint64 newest = sampleTen(bed, trend);
        PaintRecorder device;
        QPainter painter(&device);
        trend->paint(painter, TrendTime::format(newest), QString(), 100, 0, true);
        painter.end();
        const auto lines = device.operations(PaintRecorder::Polyline);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().points.size(), 10);
        QCOMPARE(lines.first().points.last().x(), 400.0);
        // Ten samples have nine steps between them, so the curve covers 72 px, from 328 to 400,
        // and leaves the rest of the span empty.
        QCOMPARE(lines.first().points.first().x(), 400.0 - 9 * 8);
        // Without the sweep the newest sample stands at the x start.
        device.clear();
        QPainter again(&device);
        trend->paint(again, TrendTime::format(newest), QString(), 100, 0, false);
        again.end();
        // The recording was cleared before the second paint, so first() is the polyline of that
        // paint and not the one checked above.
        QCOMPARE(device.operations(PaintRecorder::Polyline).first().points.first().x(), 0.0);
    }

    // A live curve starts at its newest sample on the edge the view names and
    // runs back in time towards the other edge (a rising ramp falls that way).
    void newestSampleOnTheNamedEdge_data()
    {
        QTest::addColumn<bool>("fromLeft");
        QTest::addColumn<double>("newestX");
        // The step is signed: older samples lie at +8 px per sample from the left edge and at -8
        // px from the right edge, which puts the tenth at 72 or at 328.
        QTest::addColumn<double>("olderStep");
        QTest::newRow("newest at the left") << true << 0.0 << 8.0;
        QTest::newRow("newest at the right") << false << 400.0 << -8.0;
    }

    void newestSampleOnTheNamedEdge()
    {
        QFETCH(bool, fromLeft);
        QFETCH(double, newestX);
        QFETCH(double, olderStep);
        Bed bed({ cycleRecord(5, 10) });
        auto *trend = static_cast<RealtimeCycleTrend *>(bed.manager->trends().at(0));
        trend->setLiveScroll(false);
        trend->setGeometry(fromLeft, 0, 400, 0, 51, 0, 200, 8);
        const qint64 newest = sampleTen(bed, trend);
        PaintRecorder device;
        QPainter painter(&device);
        trend->paint(painter, TrendTime::format(newest), QString(), 100, 0, false);
        painter.end();
        const QPolygonF points = device.operations(PaintRecorder::Polyline).first().points;
        QCOMPARE(points.size(), 10);
        QCOMPARE(points.first().x(), newestX);
        QCOMPARE(points.at(1).x(), newestX + olderStep);
        QCOMPARE(points.last().x(), newestX + 9 * olderStep);
        // Device y grows downwards, so the newest value, 90, has the smaller y and the oldest, 0,
        // the larger.
        QVERIFY(points.first().y() < points.last().y());   // 90 drawn above 0
    }

    void equalRangeDrawsAtTheBottom()
    {
        Bed bed({ cycleRecord(5, 10) });
        auto *trend = static_cast<RealtimeCycleTrend *>(bed.manager->trends().at(0));
        trend->setGeometry(true, 0, 400, 0, 51, 1, 200, 8);
        sampleTen(bed, trend);
        PaintRecorder device;
        QPainter painter(&device);
        // Minimum and maximum are both 50, which leaves no range to scale by. The samples run from
        // 0 to 90, yet each point has to come out at the bottom edge, 200, instead of at the
        // result of a division by zero.
        trend->paint(painter, QStringLiteral("0"), QString(), 50, 50, false);
        painter.end();
        const auto lines = device.operations(PaintRecorder::Polyline);
        QCOMPARE(lines.size(), 1);
        for (const QPointF &p : lines.first().points)
            QCOMPARE(p.y(), 200.0);
    }

    void bufferSweepFadesTenBatches()
    {
        TrendRecord record = bufferRecord(10, 11, 0, 5);
        record.lineWidth = 40;
        Bed bed({ record });
        auto *trend = static_cast<BufferBitTrend *>(bed.manager->trends().at(0));
        trend->setGeometry(true, 0, 400, 0, 6, 1, 200, 80);
        for (int i = 0; i < 10; ++i) {
            // Only element 0 changes from batch to batch. Elements 1 to 4 stay at 2 to 5, so their
            // points can be checked without knowing which batch a polyline belongs to.
            bed.tags->arrays.insert(10, { 1.0 * i, 2, 3, 4, 5 });
            // 0x8001 is bit 15 together with bit 0. Tag 11 is the trigger tag given to
            // bufferRecord, and the array has to be in place before the word arrives, since the
            // word makes the trend take it.
            bed.manager->slot_tagValueChanged(11, 0x8001);
        }
        PaintRecorder device;
        QPainter painter(&device);
        trend->paint(painter, QStringLiteral("0"), QString(), 100, 0, true);
        painter.end();
        const auto lines = device.operations(PaintRecorder::Polyline);
        QCOMPARE(lines.size(), 10);
        // One polyline per batch is expected, recorded from the opaque one, alpha 255, down to the
        // faintest, alpha 30.
        QCOMPARE(lines.first().pen.color().alpha(), 255);
        QCOMPARE(lines.last().pen.color().alpha(), 30);
        // A line width above 30 with a solid line is drawn, and stays, 1 px wide.
        QCOMPARE(lines.first().pen.widthF(), 1.0);
        QCOMPARE(trend->lineWidth(), 1);
        QCOMPARE(lines.first().points.size(), 5);
        // Index 1 lies one 80 px step from the left, and its value 2 lies 2 * 2 px above the
        // bottom edge: 200 - 4 = 196.
        QCOMPARE(lines.first().points.at(1), QPointF(80, 196));
    }

    void logCurveBreaksAtGaps()
    {
        TrendRecord record = logRecord(7, 2);
        record.lineWidth = 40;
        Bed bed({ record }, { { 7, 1000 } });
        auto *trend = static_cast<LogTrend *>(bed.manager->trends().at(0));
        QCOMPARE(trend->gapLimit(), 5);
        trend->setGeometry(true, 0, 400, 0, 40, 1, 200, 10);
        trend->setDirty(false);   // drawn lists as a taken query leaves them
        LogTrendData &d = trend->data();
        // Positions and values pair up by index, so both lists need the same length. The step from
        // 2 to 10 is 8 positions, more than the gap limit of 5 checked above, and breaks the
        // curve; the other steps are 1.
        d.drawnPositions = { 0, 1, 2, 10, 11, 12, 13 };
        d.drawnValues = { 0, 10, 20, 30, 40, 50, 60 };
        PaintRecorder device;
        QPainter painter(&device);
        trend->paint(painter, QStringLiteral("0"), QString(), 100, 0, false);
        painter.end();
        const auto lines = device.operations(PaintRecorder::Polyline);
        QCOMPARE(lines.size(), 1);
        // x is position * 10 and y is 200 - value * 2: position 11 with value 40 gives (110, 120),
        // and position 13 with value 60 gives (130, 80).
        QCOMPARE(lines.first().points, QPolygonF({ QPointF(110, 120), QPointF(120, 100), QPointF(130, 80) }));
        QCOMPARE(lines.first().pen.widthF(), 1.0);
        QCOMPARE(trend->lineWidth(), 1);
    }

    void rulerMarkIsADisc()
    {
        Bed bed({ cycleRecord(5, 10) });
        auto *trend = static_cast<RealtimeCycleTrend *>(bed.manager->trends().at(0));
        trend->setGeometry(true, 20, 420, 0, 51, 1, 200, 8);
        sampleTen(bed, trend);
        PaintRecorder device;
        QPainter painter(&device);
        QPoint mark;
        // The 50 counts from the x start of the geometry, 20, so the mark is expected at x 70. The
        // value 30 puts it at y 140. The call hands the position back through its last argument.
        trend->drawRulerMark(painter, 50, QStringLiteral("30"), mark);
        painter.end();
        QCOMPARE(mark, QPoint(70, 140));
        const auto discs = device.operations(PaintRecorder::Ellipse);
        QCOMPARE(discs.size(), 1);
        // The rectangle is 6 px wide and high and centred on the mark: 70 - 3 = 67 and 140 - 3 =
        // 137.
        QCOMPARE(discs.first().rect, QRectF(67, 137, 6, 6));
        QCOMPARE(discs.first().brush.color(), QColor(Qt::red));
    }

    void denseCurvesKeepTheirPixels_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("span");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("style");
        QTest::addColumn<bool>("decimated");
        // 1000 samples over 160 px make about six per pixel column, while the sparse row has one
        // sample every 16 px. A negative span runs the same curve from right to left.
        QTest::newRow("dense 3 px") << 1000 << 160.0 << 3 << int(Qt::SolidLine) << true;
        QTest::newRow("dense 3 px right to left") << 1000 << -160.0 << 3 << int(Qt::SolidLine) << true;
        QTest::newRow("dense 6 px") << 1000 << 160.0 << 6 << int(Qt::SolidLine) << true;
        QTest::newRow("dense 1 px") << 1000 << 160.0 << 1 << int(Qt::SolidLine) << false;
        QTest::newRow("dense dashed 3 px") << 1000 << 160.0 << 3 << int(Qt::DashLine) << false;
        QTest::newRow("sparse 3 px") << 10 << 160.0 << 3 << int(Qt::SolidLine) << false;
    }

    // A thick curve of more samples than pixel columns is drawn decimated, as
    // short segments, over the pixels the full line covers; thin, dashed and
    // sparse curves are drawn as they are.
    void denseCurvesKeepTheirPixels()
    {
        QFETCH(int, count);
        QFETCH(double, span);
        QFETCH(int, width);
        QFETCH(int, style);
        QFETCH(bool, decimated);
        QPolygonF line;
        // Either direction keeps x between 20 and 180, and y stays between 30 and 210, so even the
        // 6 px pen fits inside the 240 px images compared below.
        const double x0 = span > 0 ? 20 : 20 - span;
        for (int i = 0; i < count; ++i)
            line.append(QPointF(x0 + span * i / count, 120 + 90 * std::sin(i * 0.05)));
        const QPen pen(Qt::red, width, Qt::PenStyle(style));

        PaintRecorder device;
        QPainter recording(&device);
        recording.setPen(pen);
        TrendPolyline::drawPolyline(recording, line);
        recording.end();
        if (decimated) {
            QVERIFY(device.operations(PaintRecorder::Polyline).isEmpty());
            const auto segments = device.operations(PaintRecorder::Lines);
            QCOMPARE(segments.size(), 1);
            // Segments are stored as point pairs, hence the halving. The limit is four segments
            // per column with two columns spare: 4 * 162 = 648 for a 160 px span, against 999
            // segments in the full line.
            QVERIFY(segments.first().points.size() / 2 <= 4 * int(std::abs(span) + 2));
        } else {
            const auto lines = device.operations(PaintRecorder::Polyline);
            QCOMPARE(lines.size(), 1);
            QCOMPARE(lines.first().points.size(), count);
        }

        QImage plain(240, 240, QImage::Format_ARGB32);
        plain.fill(Qt::white);
        QImage drawn = plain;
        {
            // The inner block ends both painters before the pixels are read. One image gets Qt's
            // own polyline as the reference, the other the tested drawing with the same pen.
            QPainter p(&plain);
            p.setPen(pen);
            p.drawPolyline(line);
            QPainter d(&drawn);
            d.setPen(pen);
            TrendPolyline::drawPolyline(d, line);
        }
        int covered = 0;
        int differing = 0;
        for (int y = 0; y < plain.height(); ++y) {
            for (int x = 0; x < plain.width(); ++x) {
                covered += plain.pixel(x, y) != QColor(Qt::white).rgb();
                differing += plain.pixel(x, y) != drawn.pixel(x, y);
            }
        }
        // A blank reference would make the next check pass with 0 against 0, so a minimum of drawn
        // pixels is required first.
        QVERIFY(covered > 100);
        // At most one pixel may differ for every 50 covered, that is 2 %: 5000 covered pixels
        // allow 100 differing ones.
        QVERIFY2(differing * 50 <= covered, qPrintable(QStringLiteral("%1 of %2").arg(differing).arg(covered)));
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the moc output has to be included after it
// for the test to link.
QTEST_MAIN(TestTrendDrawing)
#include "tst_TrendDrawing.moc"
