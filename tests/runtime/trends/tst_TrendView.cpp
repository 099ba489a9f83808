// The trend view's parts offscreen: the value table, the chart's frame,
// curves, ruler and data box, its window and navigation on the test clock,
// and the view's properties and tag slots.
#include "Chart.h"
#include "FakeCurve.h"
#include "LogTrend.h"
#include "LogTrendData.h"
#include "PaintRecorder.h"
#include "ScreenView.h"
#include "TableItem.h"
#include "TrendFixtures.h"
#include "TrendManager.h"
#include "TrendView.h"
#include "UtilsHelper.h"
#include "moveElement.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsLinearLayout>
#include <QGraphicsView>
#include <QMetaProperty>
#include <QPainter>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// windowEndOf() parses the chart's position text with this pattern, so it has to match that text
// down to the milliseconds; a mismatch gives an invalid date.
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz");

// A font whose line is exactly `height` pixels, if one is found.
bool fontOfHeight(int height, QFont &font)
{
    // Sizes run upward from 4 to 29 pixels and the first match wins, so the smallest fitting size
    // is returned.
    for (int px = 4; px < 30; ++px) {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(px);
        if (QFontMetrics(f).height() == height) {
            font = f;
            return true;
        }
    }
    // The caller's font is left as it was. Which fonts exist depends on the machine, so the caller
    // skips its test instead of failing it.
    return false;
}

// A font whose widest character is under `limit` pixels, if one is found.
bool narrowFont(int limit, QFont &font)
{
    // Families are tried in this order and sizes from 9 pixels down to 4, so the result is the
    // largest fitting size of the first family that has one.
    for (const char *family : { "DejaVu Sans Mono", "Monospace", "Liberation Mono", "DejaVu Sans" }) {
        for (int px = 9; px >= 4; --px) {
            QFont f{ QString::fromLatin1(family) };
            f.setPixelSize(px);
            if (QFontMetrics(f).maxWidth() < limit) {
                font = f;
                return true;
            }
        }
    }
    return false;
}

// A shown scene, as a screen on display has.
struct Screen
{
    QGraphicsScene scene { 0, 0, 800, 480 };
    // Visibility is a dynamic property on the scene, not a QGraphicsScene setting. Tests flip it
    // with setProperty() to play a screen being shown or hidden.
    explicit Screen(bool shown = true) { scene.setProperty("isVisible", shown); }
};

// Hands the event straight to the item, past the scene's own hit testing, so the position need not
// lie on the item. Positions are in item coordinates; a missing lastPos means no movement.
// QPointF(0, 0) counts as missing too, because isNull() is true for it.
void sendMouse(QGraphicsScene &scene, QGraphicsItem *item, QEvent::Type type, const QPointF &pos,
               const QPointF &lastPos = QPointF())
{
    QGraphicsSceneMouseEvent event(type);
    event.setButton(Qt::LeftButton);
    // On a release the button that caused the event is still named, but no button is held down any
    // more, just as Qt reports a real release.
    event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
    event.setPos(pos);
    event.setScenePos(item->mapToScene(pos));
    event.setLastScenePos(item->mapToScene(lastPos.isNull() ? pos : lastPos));
    event.setLastPos(lastPos.isNull() ? pos : lastPos);
    event.setAccepted(true);
    scene.sendEvent(item, &event);
}

// A chart of the given size laid out and painted once on a recorder.
std::unique_ptr<Chart> laidOutChart(const QSizeF &size, int buttons = 0)
{
    // Only the button setting and the size are applied here. Margins, axis widths and the window's
    // end come from painting, so a test that reads them must call paintFrame(), paint() or
    // paintOnce() first.
    auto chart = std::make_unique<Chart>();
    chart->setShowButtons(buttons);
    chart->resize(size);
    return chart;
}

// Keeps the order in which the texts were drawn, so a joined list in a failure message reads like
// the paint run.
QStringList texts(const PaintRecorder &device)
{
    QStringList out;
    for (const PaintRecorder::Operation &op : device.operations(PaintRecorder::Text))
        out.append(op.text);
    return out;
}

// Calls paint() directly on a throwaway image, with no scene or event loop, so whatever painting
// sets in the chart, its curves or the table can be read on return. The chart needs a size first:
// a painter cannot start on an empty image.
void paintOnce(Chart &chart)
{
    QImage image(chart.size().toSize(), QImage::Format_ARGB32);
    QPainter painter(&image);
    chart.paint(&painter, nullptr, nullptr);
}

// Looks through the direct children only and matches the object name. The callers use the result
// without a null check, so renaming a button in the chart crashes these tests instead of failing
// them.
ButtonItem *button(Chart &chart, const char *name)
{
    for (QGraphicsItem *child : chart.childItems()) {
        if (auto *b = dynamic_cast<ButtonItem *>(child)) {
            if (b->objectName() == QLatin1String(name))
                return b;
        }
    }
    return nullptr;
}

// Reads the window's end from the displayed text, not from windowEnd(), so the text is tested
// along with it. Text that does not parse gives an invalid date.
QDateTime windowEndOf(const Chart &chart)
{
    return QDateTime::fromString(chart.xPositionText(), kTimeFormat);
}

} // namespace

// Each slot builds its own table, chart or view, and a slot ending in _data supplies the rows for
// the test of the same name. What outlives a test is process-wide: the test clock, and the
// TrendManager instance that some tests initialise again to get a known start time.
class TestTrendView : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after every test function, also after a failed one. Without it the 11
    // seconds added in sweepEndsWhenTheClockPassesIt would shift the clock for the tests that
    // follow.
    void cleanup() { UtilsHelper::setTestClockOffset(0); }

    // ---- value table ----

    void tableTakesTextsOnlyUpToRow31()
    {
        // Forty rows are set so that the row count is not what stops the write to row 32. Column 4
        // lies past the four columns 0 to 3; for that write the test only asks that it does no
        // harm.
        TableItem table;
        table.setRowCount(40);
        table.setCellText(31, 0, QStringLiteral("last"));
        table.setCellText(32, 0, QStringLiteral("beyond"));
        table.setCellText(0, 4, QStringLiteral("no column"));
        QCOMPARE(table.cellText(31, 0), QStringLiteral("last"));
        QCOMPARE(table.cellText(32, 0), QString());
    }

    void tableHeightFollowsVisibleRows_data()
    {
        // Heights hold for rows of 20 pixels. Four rows take 80, which leaves 28 for everything
        // else; one row with the same 28 would come to 48 and is raised to the minimum of 70.
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("height");
        QTest::newRow("four rows") << 4 << 108;
        QTest::newRow("one row is raised to the minimum") << 1 << 70;
    }

    void tableHeightFollowsVisibleRows()
    {
        QFETCH(int, rows);
        QFETCH(int, height);
        QFont font;
        // The expected heights are exact pixels that follow from a 10-pixel line, so with no such
        // font there is nothing to compare.
        if (!fontOfHeight(10, font))
            QSKIP("no font with 10-pixel lines");
        TableItem table;
        table.setFont(font);
        // The row height is checked first, because the heights below build on it: a 10-pixel line
        // gives a 20-pixel row.
        table.fontChanged();
        QCOMPARE(table.rowHeight(), 20);
        table.setVisibleRows(rows);
        QCOMPARE(int(table.size().height()), height);
        QCOMPARE(int(table.minimumHeight()), height);
    }

    void tableColumnsShareFortyTwoUnits()
    {
        // At 420 wide a unit is 10 pixels, and the columns take 10, 10, 6 and 16 units. At 425 a
        // unit is still 10 whole pixels, and the 5 left over go to the last column: 160 becomes
        // 165. The narrow font keeps character width from affecting the result.
        QFont font;
        if (!narrowFont(10, font))
            QSKIP("no font narrow enough");
        TableItem table;
        table.setFont(font);
        table.resize(420, 100);
        QCOMPARE(table.columnWidths(), (QList<int>{ 100, 100, 60, 160 }));
        table.resize(425, 100);
        QCOMPARE(table.columnWidths(), (QList<int>{ 100, 100, 60, 165 }));
    }

    void tableMovesStopAtTheEnds()
    {
        Screen screen;
        TableItem table;
        screen.scene.addItem(&table);
        table.resize(420, 100);
        table.setRowCount(3);
        table.setVisibleRows(2);
        QVERIFY(table.slot_moveDown());
        QCOMPARE(table.currentLine(), 1);
        QVERIFY(table.slot_moveDown());
        QCOMPARE(table.firstRow(), 1);
        // The render count is kept to show that a refused move leaves the table's body undrawn,
        // not merely in the same place.
        const int renders = table.bodyRenders();
        QVERIFY(!table.slot_moveDown());
        QCOMPARE(table.firstRow(), 1);
        QCOMPARE(table.bodyRenders(), renders);
        // Two moves up undo the two that succeeded; the third is at the top and is refused.
        QVERIFY(table.slot_moveUp());
        QVERIFY(table.slot_moveUp());
        QVERIFY(!table.slot_moveUp());
        QVERIFY(!table.slot_moveLeft());
        // Moving right may be refused only when the last column has no width. No font is set here,
        // so the column widths are not fixed by the test.
        QVERIFY(table.slot_moveRight() || table.columnWidths().value(3) == 0);
        // A scene owns the items added to it and deletes those it still holds, so this table on
        // the stack is taken out before it goes.
        screen.scene.removeItem(&table);
    }

    void tableGripLeavesAColumnAtLeast20Wide()
    {
        Screen screen;
        auto *table = new TableItem;
        screen.scene.addItem(table);
        table->resize(420, 100);
        // Half the header's height puts the press inside the header, where the column borders can
        // be gripped.
        const double y = table->headerHeight() / 2.0;
        // The table starts at x = 0, so the first column's width is also the x position of the
        // grip on its right border.
        const int first = table->columnWidths().value(0);
        // Widened or narrowed to 60 first, then dragged 50 to the left.
        sendMouse(screen.scene, table, QEvent::GraphicsSceneMousePress, QPointF(first, y));
        // No move event is sent in between: the new width has to come from the release position
        // alone.
        sendMouse(screen.scene, table, QEvent::GraphicsSceneMouseRelease, QPointF(60, y));
        QCOMPARE(table->columnWidths().value(0), 60);
        sendMouse(screen.scene, table, QEvent::GraphicsSceneMousePress, QPointF(60, y));
        sendMouse(screen.scene, table, QEvent::GraphicsSceneMouseRelease, QPointF(10, y));
        // Dragging the border from 60 to 10 asks for a width of 10, which is raised to 20.
        QCOMPARE(table->columnWidths().value(0), 20);
        // A press in the body picks a line instead of a grip.
        sendMouse(screen.scene, table, QEvent::GraphicsSceneMousePress, QPointF(20, y + table->rowHeight()));
        // x = 20 is exactly where the first column's border now stands, so only the height of the
        // press tells a body press from a grip. The release at 100 must therefore not widen the
        // column.
        sendMouse(screen.scene, table, QEvent::GraphicsSceneMouseRelease, QPointF(100, y + table->rowHeight()));
        QCOMPARE(table->columnWidths().value(0), 20);
    }

    void tableFingerDragOfOneRowScrollsFive()
    {
        Screen screen;
        auto *table = new TableItem;
        screen.scene.addItem(table);
        table->resize(420, 100);
        // Twenty rows with four visible leave 16 to scroll through, so the expected five is not
        // cut short by the end of the table.
        table->setRowCount(20);
        table->setVisibleRows(4);
        const double rh = table->rowHeight();
        // Two and a half rows below the header is the middle of the third visible row, well away
        // from any row border.
        const QPointF start(50, table->headerHeight() + rh * 2.5);
        sendMouse(screen.scene, table, QEvent::GraphicsSceneMousePress, start);
        // The finger moves up by one row height, which carries the content forward. The start is
        // passed as the last position so that the event itself holds the distance moved.
        sendMouse(screen.scene, table, QEvent::GraphicsSceneMouseMove, start - QPointF(0, rh), start);
        QCOMPARE(table->firstRow(), 5);
    }

    // ---- chart frame ----

    void narrowChartHidesItsButtons()
    {
        // Buttons are asked for, but 200 x 150 is too small for them. The plot then gets the full
        // height instead of leaving an empty strip.
        auto chart = laidOutChart(QSizeF(200, 150), 1);
        QVERIFY(!button(*chart, "Start")->isVisible());
        QVERIFY(!button(*chart, "RulerRight")->isVisible());
        QCOMPARE(chart->chartRect().height(), chart->fullRect().height());
        auto wide = laidOutChart(QSizeF(700, 300), 1);
        // isVisibleTo() asks about the button relative to the chart, so the answer does not depend
        // on whether the chart itself is on display.
        QVERIFY(button(*wide, "Start")->isVisibleTo(wide.get()));
        QVERIFY(wide->chartRect().height() < wide->fullRect().height());
    }

    void valueAxesTakeTheirRoom()
    {
        auto chart = laidOutChart(QSizeF(500, 300));
        // Equal limits leave the axis no range to scale, and such an axis takes a width of 0.
        chart->axis(Chart::Y2).maximum = chart->axis(Chart::Y2).minimum = 50;
        PaintRecorder device(QSize(500, 300));
        QPainter painter(&device);
        chart->paintFrame(&painter);
        // The left axis starts 7 pixels in, and the left margin is those 7 plus the axis's own
        // width. The right margin is measured from the right axis's x to the chart's edge.
        QCOMPARE(chart->axis(Chart::Y1).x, 7.0);
        QVERIFY(chart->axis(Chart::Y1).width > 8);
        QCOMPARE(chart->axis(Chart::Y2).width, 0.0);
        QCOMPARE(chart->rightMargin(), 500 - chart->axis(Chart::Y2).x);
        QCOMPARE(chart->leftMargin(), 7 + chart->axis(Chart::Y1).width);
    }

    // The value labels of both axes never overlap, however little room the
    // plot leaves them (the demo's trend A: 0 to 1000 by 100, every second
    // tick labelled, on a short plot).
    void valueLabelsNeverOverlap_data()
    {
        // The rows vary how crowded the labels are. 0 to 1000 by 100 gives 11 ticks, of which a
        // flag of 2 labels 6; the tiny plot's 0 to 100 by 5 gives 21 ticks, of which 11 would be
        // labelled.
        QTest::addColumn<int>("height");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("scale");
        QTest::newRow("short plot, thousands") << 110 << 1000.0 << 100.0;
        QTest::newRow("short plot, hundreds") << 110 << 100.0 << 10.0;
        QTest::newRow("tall plot, thousands") << 300 << 1000.0 << 100.0;
        QTest::newRow("tiny plot") << 70 << 100.0 << 5.0;
    }

    void valueLabelsNeverOverlap()
    {
        QFETCH(int, height);
        QFETCH(double, maximum);
        QFETCH(double, scale);
        auto chart = laidOutChart(QSizeF(575, height));
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(12);
        chart->setFont(font);
        for (int i : { Chart::Y1, Chart::Y2 }) {
            chart->axis(i).minimum = 0;
            chart->axis(i).maximum = maximum;
            chart->axis(i).scale = scale;
            chart->axis(i).flag = 2;
        }
        PaintRecorder device(QSize(575, height));
        QPainter painter(&device);
        // Chart, painter and the metrics below all use the same font; otherwise the boxes worked
        // out here would not be those the chart laid out.
        painter.setFont(font);
        chart->paintFrame(&painter);
        painter.end();
        const QFontMetrics metrics(font);
        QVector<QRectF> left;
        QVector<QRectF> right;
        for (const PaintRecorder::Operation &op : device.operations(PaintRecorder::Text)) {
            // The recorded y is the text's baseline, so the ascent is subtracted to get the top of
            // the box. Width and height come from the font's metrics.
            const QRectF box(op.rect.x(), op.rect.y() - metrics.ascent(), metrics.horizontalAdvance(op.text), metrics.height());
            if (box.bottom() > chart->plotHeight() + 1)
                continue;   // the time axis's texts
            (box.x() < chart->leftMargin() ? left : right).append(box);
        }
        // Without at least two labels on each side there would be no pair to compare, and the
        // loops below would pass having tested nothing.
        QVERIFY(left.size() >= 2 && right.size() >= 2);
        for (const QVector<QRectF> &labels : { left, right }) {
            for (int a = 0; a < labels.size(); ++a) {
                // Starting at a + 1 compares each pair once and never a label with itself.
                for (int b = a + 1; b < labels.size(); ++b)
                    QVERIFY2(!labels.at(a).intersects(labels.at(b)),
                             qPrintable(QStringLiteral("labels at y %1 and %2 overlap").arg(labels.at(a).y()).arg(labels.at(b).y())));
            }
        }
    }

    void labelsNearZeroReadZero()
    {
        auto chart = laidOutChart(QSizeF(500, 400));
        // Four steps of 0.25 from -0.999999 land on 0.000001, not on 0. Printed as it is, that
        // tick would read 1e-06, which is what the search for "e-0" catches.
        chart->axis(Chart::Y1).minimum = -0.999999;
        chart->axis(Chart::Y1).maximum = 1.000001;
        chart->axis(Chart::Y1).scale = 0.25;
        PaintRecorder device(QSize(500, 400));
        QPainter painter(&device);
        chart->paintFrame(&painter);
        painter.end();
        const QStringList shown = texts(device);
        QVERIFY2(shown.contains(QStringLiteral("0")), qPrintable(shown.join(' ')));
        for (const QString &t : shown)
            QVERIFY2(!t.contains(QLatin1String("e-0")), qPrintable(t));
    }

    void pointScaleDoublesUntilItFits()
    {
        auto chart = laidOutChart(QSizeF(300, 200));
        chart->setXMode(2);
        // With both value axes off, their ticks and labels do not mix with those of the point
        // axis, so the texts collected below belong to the x axis.
        chart->axis(Chart::Y1).show = false;
        chart->axis(Chart::Y2).show = false;
        chart->setXMin(0);
        chart->setXMax(1000);
        // A tick per unit would put 1000 of them into less than 300 pixels, under 0.3 pixels
        // apart. Doubling gives 2, 4, 8 and so on; 4 units are at most 1.2 pixels, so at least 8
        // are needed to reach the 2 pixels checked below.
        chart->setXScale(1);
        chart->setXFlag(4);
        PaintRecorder device(QSize(300, 200));
        QPainter painter(&device);
        chart->paintFrame(&painter);
        painter.end();
        const double axisY = chart->plotHeight() + 1;
        QList<double> ticks;
        for (const PaintRecorder::Operation &op : device.operations(PaintRecorder::Lines)) {
            // Recorded points come in pairs, one line each. A tick is a vertical line that starts
            // on the axis just below the plot and runs downward.
            for (int i = 0; i + 1 < op.points.size(); i += 2) {
                const QPointF a = op.points.at(i);
                const QPointF b = op.points.at(i + 1);
                if (a.x() == b.x() && qFuzzyCompare(a.y(), axisY) && b.y() > a.y())
                    ticks.append(a.x());
            }
        }
        QVERIFY(ticks.size() > 2);
        // The check below takes the distance between neighbours, which only makes sense from left
        // to right.
        std::sort(ticks.begin(), ticks.end());
        for (int i = 1; i < ticks.size(); ++i)
            QVERIFY2(ticks.at(i) - ticks.at(i - 1) >= 2, qPrintable(QString::number(ticks.at(i) - ticks.at(i - 1))));
        const QStringList labels = texts(device);
        QVERIFY(labels.contains(QStringLiteral("0")));
        // The labels have to thin out as well: one at every fourth unit would be 250 of them.
        QVERIFY(labels.size() < 20);
    }

    void longTimeSpanDrawsOnlyEndTicks()
    {
        auto chart = laidOutChart(QSizeF(600, 300));
        chart->setTimeInterval(900);
        PaintRecorder device(QSize(600, 300));
        QPainter painter(&device);
        chart->paintFrame(&painter);
        painter.end();
        const double axisY = chart->plotHeight() + 1;
        // Ticks are told apart by length: 4 pixels for a minor tick, 8 for one at an end of the
        // axis.
        int minor = 0;
        int ends = 0;
        for (const PaintRecorder::Operation &op : device.operations(PaintRecorder::Lines)) {
            for (int i = 0; i + 1 < op.points.size(); i += 2) {
                if (!qFuzzyCompare(op.points.at(i).y(), axisY) || op.points.at(i).x() != op.points.at(i + 1).x())
                    continue;
                const double length = op.points.at(i + 1).y() - axisY;
                // Each comparison adds 1 when true and 0 when false, so a tick of another length
                // is counted in neither sum.
                minor += length == 4;
                ends += length == 8;
            }
        }
        QCOMPARE(ends, 2);
        QCOMPARE(minor, 0);
    }

    // The window's newest time stands on the edge the view names: the left
    // with fromLeft, else the right; the oldest on the other edge.
    void timeLabelsRunAsTheViewSays_data()
    {
        QTest::addColumn<bool>("fromLeft");
        QTest::newRow("newest at the left") << true;
        QTest::newRow("newest at the right") << false;
    }

    void timeLabelsRunAsTheViewSays()
    {
        QFETCH(bool, fromLeft);
        auto chart = laidOutChart(QSizeF(600, 300));
        chart->setFromLeft(fromLeft);
        chart->setTimeInterval(60);
        chart->setDisplayFormat(QStringLiteral("hh:mm:ss"));
        paintOnce(*chart);
        PaintRecorder device(QSize(600, 300));
        QPainter painter(&device);
        chart->paint(&painter, nullptr, nullptr);
        painter.end();
        // Read after the recorded paint, because a live window moves with the clock and the labels
        // must be compared with the end they were drawn for.
        const QDateTime end = chart->windowEnd();
        QVERIFY(end.isValid());
        const QString newest = end.toString(QStringLiteral("hh:mm:ss"));
        // The span was set to 60 seconds, so the oldest time is the end minus 60. The two texts
        // differ by a minute and cannot be mistaken for each other.
        const QString oldest = end.addSecs(-60).toString(QStringLiteral("hh:mm:ss"));
        // -1 means the label was not drawn, which is told apart from a label at the left edge, x =
        // 0.
        double newestX = -1;
        double oldestX = -1;
        for (const PaintRecorder::Operation &op : device.operations(PaintRecorder::Text)) {
            if (op.text == newest)
                newestX = op.rect.x();
            else if (op.text == oldest)
                oldestX = op.rect.x();
        }
        QVERIFY2(newestX >= 0 && oldestX >= 0, qPrintable(texts(device).join(QLatin1Char('|'))));
        QCOMPARE(newestX < oldestX, fromLeft);
        // Whichever of the two stands on the left must begin no later than one pixel past the
        // plot's left edge; a centred label may begin before it.
        QVERIFY(qMin(newestX, oldestX) <= chart->leftMargin() + 1);
    }

    void nonFiniteLimitsDrawNoAxis()
    {
        auto chart = laidOutChart(QSizeF(400, 300));
        chart->axis(Chart::Y1).maximum = std::numeric_limits<double>::infinity();
        // The span divided by the step, 2e300 / 1e-300, overflows a double, so a loop over those
        // ticks would not end. For this axis the test is simply that paintFrame() returns.
        chart->axis(Chart::Y2).maximum = 1e300;
        chart->axis(Chart::Y2).minimum = -1e300;
        chart->axis(Chart::Y2).scale = 1e-300;
        PaintRecorder device(QSize(400, 300));
        QPainter painter(&device);
        chart->paintFrame(&painter);
        QCOMPARE(chart->axis(Chart::Y1).width, 0.0);
    }

    void transparentChartShowsWhatLiesUnder()
    {
        QGraphicsScene scene(0, 0, 300, 200);
        scene.setProperty("isVisible", true);
        // The red rectangle is added before the view and so lies beneath it. Red at the sampled
        // pixel means that the chart painted no background there.
        scene.addRect(0, 0, 300, 200, Qt::NoPen, Qt::red);
        auto *view = new TrendView;
        scene.addItem(view);
        view->setShowTable(false);
        view->setTrendTransparent(true);
        view->setGeometry(QRectF(0, 0, 300, 200));
        QImage image(300, 200, QImage::Format_ARGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        scene.render(&painter);
        painter.end();
        QCOMPARE(image.pixelColor(150, 50), QColor(Qt::red));
        view->setTrendTransparent(false);
        // The image is cleared first, so that red left from the first rendering cannot be taken
        // for the second one's.
        image.fill(Qt::black);
        QPainter again(&image);
        scene.render(&again);
        again.end();
        QVERIFY(image.pixelColor(150, 50) != QColor(Qt::red));
    }

    // ---- curves, ruler, data box ----

    void curvesTakeTheirAxisAndFillTheTable()
    {
        TrendView view;
        view.setTrendInfomation(QStringLiteral("a,ta;b,tb"));
        view.setDecimals(2);
        view.resize(500, 400);
        Chart *chart = view.chart();
        // 11 sets the left axis's maximum apart, so the maximum a curve was painted with tells
        // which axis it was given.
        chart->axis(Chart::Y1).maximum = 11;
        FakeCurve odd(QStringLiteral("a"), 7);
        odd.value = QStringLiteral("3.14159");
        odd.setFloat(true);
        FakeCurve none(QStringLiteral("b"), 1);
        none.setFloat(true);
        chart->addTrend(&odd, 0);
        chart->addTrend(&none, 1);
        paintOnce(*chart);
        // The curve made with 7 is drawn against Y1 and the one made with 1 against Y2. In the
        // table, 3.14159 with two decimals becomes 3.14, and a curve with no value shows the #####
        // filler.
        QCOMPARE(odd.paintedMaximum, 11.0);
        QCOMPARE(none.paintedMaximum, chart->axis(Chart::Y2).maximum);
        QCOMPARE(view.tableItem()->cellText(0, 2), QStringLiteral("3.14"));
        QCOMPARE(view.tableItem()->cellText(1, 2), QStringLiteral("#####"));
        QVERIFY(!view.tableItem()->cellText(0, 3).isEmpty());
    }

    void pointAxisRulerTextLosesItsDecimals()
    {
        TrendView view;
        view.setTrendInfomation(QStringLiteral("a,ta"));
        view.resize(500, 400);
        view.setXMode(2);
        view.setXMin(42.7);
        Chart *chart = view.chart();
        FakeCurve curve;
        chart->addTrend(&curve, 0);
        // The first paint settles the left margin, which is needed to place the ruler; the second
        // fills the table for the ruler's new place.
        paintOnce(*chart);
        chart->setRulerX(chart->leftMargin());
        paintOnce(*chart);
        // At the left margin the ruler stands on the axis's minimum, 42.7. The fraction is cut
        // off, not rounded, or the cell would read 43.
        QCOMPARE(view.tableItem()->cellText(0, 3), QStringLiteral("42"));
    }

    void rulerOffGivesNoRulerButFillsTheTable()
    {
        TrendView view;
        view.setTrendInfomation(QStringLiteral("a,ta"));
        view.resize(500, 400);
        view.setShowRuler(false);
        view.setShowCurveData(true);
        FakeCurve curve;
        curve.value = QStringLiteral("12");
        view.chart()->addTrend(&curve, 0);
        paintOnce(*view.chart());
        // -1 stands for no ruler, both in what the curve is told and in the chart. The curve's
        // value still reaches the table, but the data box stays empty although it is switched on.
        QCOMPARE(curve.rulerOffset, -1.0);
        QCOMPARE(view.chart()->rulerX(), -1.0);
        QCOMPARE(view.tableItem()->cellText(0, 2), QStringLiteral("12"));
        QCOMPARE(view.chart()->boxColumns(), 0);
    }

    void bandRulerAndDataBox()
    {
        TrendView view;
        view.resize(500, 400);
        view.setShowCurveData(true);
        QList<FakeCurve *> curves;
        for (int i = 0; i < 3; ++i) {
            curves.append(new FakeCurve(QStringLiteral("c%1").arg(i)));
            curves.last()->value = QString::number(10 * (i + 1));
            view.chart()->addTrend(curves.last(), i);
        }
        QImage image(500, 400, QImage::Format_ARGB32);
        QPainter painter(&image);
        view.chart()->paint(&painter, nullptr, nullptr);
        painter.end();
        // Three curves in two columns need two rows, and the header makes the third.
        QCOMPARE(view.chart()->boxColumns(), 2);
        QCOMPARE(view.chart()->boxRows(), 3);
        qDeleteAll(curves);
    }

    void dataBoxShape_data()
    {
        // n is the number of curves and m the number of curve rows that fit; the expected rows
        // include the header. Five curves at two per column need three columns, with 2 + 1 rows.
        // When all fit, two columns are used: four curves give 4 / 2 + 1 = 3 rows, and three give
        // 2 + 1 after rounding up.
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("m");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::newRow("five curves, two rows fit") << 5 << 2 << 3 << 3;
        QTest::newRow("four curves, two rows fit: header only") << 4 << 2 << 0 << 0;
        QTest::newRow("all fit, even") << 4 << 10 << 2 << 3;
        QTest::newRow("all fit, odd") << 3 << 10 << 2 << 3;
        QTest::newRow("nothing fits") << 3 << 0 << 0 << 0;
    }

    void dataBoxShape()
    {
        QFETCH(int, n);
        QFETCH(int, m);
        QFETCH(int, columns);
        QFETCH(int, rows);
        // -1 is never a valid result, so an expected 0 proves that boxShape() wrote the value.
        int shapedColumns = -1;
        int shapedRows = -1;
        Chart::boxShape(n, m, shapedColumns, shapedRows);
        QCOMPARE(shapedColumns, columns);
        QCOMPARE(shapedRows, rows);
    }

    void dataBoxPlacement_data()
    {
        // An x of -1 stands for a box against the plot's right edge, and -2 for the origin plus
        // the left margin. Both depend on the axis widths, so the test works them out after
        // painting. At (400, 150) a box of 180 would end at 580, past the chart's 500.
        QTest::addColumn<QPointF>("origin");
        QTest::addColumn<QPointF>("placed");
        // Plot of a 500 x 400 chart without buttons; a box of 180 x 60.
        QTest::newRow("room everywhere") << QPointF(200, 150) << QPointF(200, 150);
        QTest::newRow("room above and below, not right") << QPointF(400, 150) << QPointF(-1, 150);
        QTest::newRow("no room below, left") << QPointF(300, 340) << QPointF(-1, 272);
        QTest::newRow("no room above, not left") << QPointF(10, -5) << QPointF(-2, 0);
    }

    void dataBoxPlacement()
    {
        QFETCH(QPointF, origin);
        QFETCH(QPointF, placed);
        auto chart = laidOutChart(QSizeF(500, 400));
        PaintRecorder device(QSize(500, 400));
        QPainter painter(&device);
        // placeDataBox() is measured against the margins, and those are set by painting the frame.
        chart->paintFrame(&painter);
        const double w = 180;
        const double h = 60;
        const QPointF at = chart->placeDataBox(origin, w, h);
        const double f = chart->fullRect().width();
        const double expectedX = placed.x() == -1 ? f - w - chart->rightMargin()
            : placed.x() == -2                    ? origin.x() + chart->leftMargin()
                                                  : placed.x();
        QCOMPARE(at.x(), expectedX);
        // With no room below, the box goes above the origin with a gap of 8: 340 - 60 - 8 = 272.
        // An origin above the plot, at -5, is brought down to 0.
        QCOMPARE(at.y(), placed.y() == 272 ? origin.y() - h - 8 : placed.y());
    }

    // ---- window and navigation ----

    void zoomSteps()
    {
        auto chart = laidOutChart(QSizeF(500, 300), 1);
        ButtonItem *in = button(*chart, "ZoomIn");
        ButtonItem *out = button(*chart, "ZoomOut");
        // From the initial 100 seconds, halving gives 50, 25 and then 12, as the half second is
        // dropped. At 12 the button is switched off and a further call changes nothing.
        const QList<int> spans{ 50, 25, 12 };
        for (int span : spans) {
            chart->slot_zoomIn();
            QCOMPARE(chart->timeInterval(), span);
        }
        QVERIFY(!in->isEnabled());
        chart->slot_zoomIn();
        QCOMPARE(chart->timeInterval(), 12);
        // Twelve steps outward from there must end at one day, 24 * 3600 = 86400 seconds, where
        // the other button is switched off and further calls are ignored.
        for (int i = 0; i < 12; ++i)
            chart->slot_zoomOut();
        QCOMPARE(chart->timeInterval(), 86400);
        QVERIFY(!out->isEnabled());
        chart->slot_zoomOut();
        QCOMPARE(chart->timeInterval(), 86400);
        QVERIFY(in->isEnabled());
    }

    void pageIsATenthOfTheSpan_data()
    {
        // A tenth of 100 seconds is 10. A tenth of 5 is less than a second and is raised to 1, or
        // paging would not move the window at all.
        QTest::addColumn<int>("span");
        QTest::addColumn<int>("page");
        QTest::newRow("100 s") << 100 << 10;
        QTest::newRow("5 s") << 5 << 1;
    }

    void pageIsATenthOfTheSpan()
    {
        QFETCH(int, span);
        QFETCH(int, page);
        auto chart = laidOutChart(QSizeF(500, 300));
        chart->setTimeInterval(span);
        paintOnce(*chart);
        paintOnce(*chart);
        const QDateTime live = windowEndOf(*chart);
        QVERIFY(live.isValid());
        chart->slot_goPrevious();
        // Positive seconds mean that the window's end went back in time by one page.
        QCOMPARE(windowEndOf(*chart).secsTo(live), qint64(page));
        QCOMPARE(chart->pageOffset(), 1);
        QVERIFY(chart->isPaused());
        QVERIFY(chart->historyMode());
        chart->slot_goNext();
        QCOMPARE(chart->pageOffset(), 0);
        QVERIFY(!chart->historyMode());
        // Paging forward to offset 0 leaves history mode but does not start the chart running
        // again; it stays paused.
        QVERIFY(chart->isPaused());
    }

    void specificSpanEitherWay_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("reversed");
        QTest::addColumn<int>("offset");
        // The offset counts pages of a tenth of the span: 600 seconds make pages of 60, so 10 of
        // them. Reversed ends only turn the sign. For 5 seconds the page is raised to 1 second,
        // which gives 5.
        QTest::newRow("600 s") << 600 << false << 10;
        QTest::newRow("600 s reversed") << 600 << true << -10;
        QTest::newRow("5 s") << 5 << false << 5;
    }

    void specificSpanEitherWay()
    {
        QFETCH(int, seconds);
        QFETCH(bool, reversed);
        QFETCH(int, offset);
        auto chart = laidOutChart(QSizeF(500, 300));
        const QDateTime a = QDateTime::fromString(QStringLiteral("2026-01-01 10:00:00"), Qt::ISODate);
        const QDateTime b = a.addSecs(seconds);
        if (reversed)
            chart->goSpecificPos(b, a);
        else
            chart->goSpecificPos(a, b);
        QCOMPARE(chart->timeInterval(), seconds);
        // The window ends at the later of the two times, whichever order they were passed in.
        QCOMPARE(chart->windowEnd(), b);
        QCOMPARE(chart->pageOffset(), offset);
        QVERIFY(chart->isPaused());
        // Starting the trend drops the chosen span and returns to the initial 100 seconds.
        chart->slot_startTrend();
        QCOMPARE(chart->timeInterval(), 100);
    }

    void rulerStepsStopAtThePlotEdge()
    {
        Screen screen;
        auto *chart = new Chart;
        screen.scene.addItem(chart);
        chart->resize(500, 300);
        paintOnce(*chart);
        // The ruler's last position is one pixel inside the right margin. The margins are known
        // only after the paint above.
        const double right = chart->chartWidth() - chart->rightMargin() - 1;
        chart->setRulerX(right - 1);
        // An argument of 0 steps to the right: the first step reaches the edge, and the second
        // must leave the ruler there.
        chart->stepRuler(0);
        QCOMPARE(chart->rulerX(), right);
        chart->stepRuler(0);
        QCOMPARE(chart->rulerX(), right);
        chart->setRulerX(200);
        chart->slot_moveRulerRight();
        // The slot moves the ruler by 2 at once, and the timer then adds 1 at each tick.
        QCOMPARE(chart->rulerX(), 202.0);
        QVERIFY(chart->rulerTimerActive());
        QTimer *timer = chart->findChild<QTimer *>();
        QCOMPARE(timer->interval(), 260);
        // 203 has to be seen before the next tick, 260 ms later, moves the ruler on; the macro
        // polls more often than that.
        QTRY_COMPARE_WITH_TIMEOUT(chart->rulerX(), 203.0, 1000);
        chart->slot_stopMovingRuler();
        QVERIFY(!chart->rulerTimerActive());
        QCOMPARE(chart->moveState(), 0);
    }

    void twoChartsKeepTheirOwnVisibility()
    {
        Screen shown(true);
        Screen hidden(false);
        auto *first = new Chart;
        auto *second = new Chart;
        shown.scene.addItem(first);
        hidden.scene.addItem(second);
        FakeCurve a;
        FakeCurve b;
        first->addTrend(&a, 0);
        second->addTrend(&b, 0);
        first->slot_update();
        second->slot_update();
        QCOMPARE(a.shown, QList<bool>{ true });
        // A curve on a screen that has not been shown yet is told nothing, not even that it is
        // hidden.
        QVERIFY(b.shown.isEmpty());
        hidden.scene.setProperty("isVisible", true);
        second->slot_update();
        QCOMPARE(b.shown, QList<bool>{ true });
        shown.scene.setProperty("isVisible", false);
        first->slot_update();
        // The list grows only when the visibility changes: true for the first update, false once
        // the screen is hidden. The other chart's curve must not hear of it.
        QCOMPARE(a.shown, (QList<bool>{ true, false }));
        QCOMPARE(b.shown, QList<bool>{ true });
        shown.scene.removeItem(first);
        hidden.scene.removeItem(second);
        // Each chart is deleted while its curve on the stack still exists.
        delete first;
        delete second;
    }

    // The screen view paces its repaints to a frame; the first rows of a
    // screen just shown complete its picture and are painted at once, later
    // rows wait for the frame. (Posted events only: the frame's timer does
    // not run, so the frame stays open through the test.)
    void firstRowsOfAShownChartAreNotHeldForTheFrame()
    {
        TrendFixtures::Bed bed({ TrendFixtures::logRecord(5, 1) });
        auto *log = dynamic_cast<LogTrend *>(bed.manager->trends().value(0));
        QVERIFY(log);
        Screen screen;
        ScreenView view;
        view.setScene(&screen.scene);
        view.resize(800, 480);
        auto *chart = new Chart;
        chart->setGeometry(QRectF(0, 0, 400, 300));
        screen.scene.addItem(chart);
        chart->addTrend(log, 0);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY(chart->paints() > 0);
        // Handling a posted event can post another, as an update leads to a paint through scene
        // and view, so the queue is emptied three times. No event loop runs here, which keeps
        // timers from firing.
        const auto settle = [] {
            for (int i = 0; i < 3; ++i)
                QCoreApplication::sendPostedEvents();
        };
        // A change opens a frame: it is painted at once, the next is held.
        chart->update();
        settle();
        int paints = chart->paints();
        chart->update();
        settle();
        // The count is unchanged because the second update falls into the frame the first one
        // opened.
        QCOMPARE(chart->paints(), paints);

        // This flag marks new rows. The first update that finds it set paints even though the
        // frame is still open; the second, with the flag set again, has to wait.
        log->data().fresh = true;
        chart->slot_update();
        settle();
        QVERIFY(chart->paints() > paints);
        paints = chart->paints();
        log->data().fresh = true;
        chart->slot_update();
        settle();
        QCOMPARE(chart->paints(), paints);
        log->data().fresh = false;
        screen.scene.removeItem(chart);
        delete chart;
    }

    void goToStartAndStartTag()
    {
        // The manager is initialised with the clock an hour back, so its start time lies an hour
        // in the past once the clock is put right.
        UtilsHelper::setTestClockOffset(-3600 * 1000);
        TrendManager::initInstance(nullptr, {});
        const QDateTime start = TrendManager::trendStartTime();
        UtilsHelper::setTestClockOffset(0);
        auto chart = laidOutChart(QSizeF(500, 300));
        chart->slot_goCurrent();
        // Going to the start puts the window's left end on the start time, so it ends one span of
        // 100 seconds later.
        QCOMPARE(chart->windowEnd(), start.addSecs(100));
        // An hour is 3600 seconds, or 360 pages of 10. One page either way is allowed for time
        // passing during the test.
        QVERIFY(std::abs(chart->pageOffset() - 360) <= 1);
        QVERIFY(chart->isPaused());

        chart->setStartTagId(5);
        const double zoom = chart->zoomFactor();
        // A start time an hour ahead of the clock is ignored: both the window and the zoom stay as
        // they were.
        chart->setStartTime(UtilsHelper::getCurrentDateTime().addSecs(3600));
        QCOMPARE(chart->windowEnd(), start.addSecs(100));
        QCOMPARE(chart->zoomFactor(), zoom);
    }

    void sweepEndsWhenTheClockPassesIt()
    {
        TrendManager::initInstance(nullptr, {});
        auto chart = laidOutChart(QSizeF(500, 300));
        chart->setTimeInterval(10);
        chart->setDisplayOscillograph(true);
        paintOnce(*chart);
        paintOnce(*chart);
        QVERIFY(chart->sweepActive());
        // During a sweep the window is fixed to the start time plus the span of 10 seconds and
        // does not follow the clock.
        QCOMPARE(chart->windowEnd(), TrendManager::trendStartTime().addSecs(10));
        // Eleven seconds put the clock past the window's end. The next paint notices this, ends
        // the sweep and lets the window follow the clock again.
        UtilsHelper::setTestClockOffset(11 * 1000);
        paintOnce(*chart);
        QVERIFY(!chart->sweepActive());
        QVERIFY(chart->windowEnd() > TrendManager::trendStartTime().addSecs(10));
    }

    // ---- the view ----

    void viewPropertiesInOrder()
    {
        // Names and order must match the declarations exactly, so adding, moving or renaming a
        // property fails the test. The spellings are the names by which setProperty() finds them,
        // odd ones included, and must not be tidied up here alone.
        const QStringList expected{
            "showButtons", "tableRowCount", "showTable", "showRuler", "showTableGrid", "rulerColor", "scaleColor",
            "showCurveData", "colorOpacity", "xMode", "fromLeft", "showXAxis", "xMin", "xMax", "xMinTagId",
            "xMaxTagId", "timeInterval", "pointAmount", "showLeftYAxis", "leftYMin", "leftYMax", "leftYMinTagId",
            "leftYMaxTagId", "showRightYAxis", "rightYMin", "rightYMax", "rightYMinTagId", "rightYMaxTagId", "xScale",
            "xFlag", "leftYScale", "leftYFlag", "rightYScale", "rightYFlag", "trendId", "trendInfomation",
            "tableFont", "tablePalette", "tableHeaderPalette", "rotate", "displayFormat", "displayOscillograph",
            "oscilloTagId", "displayChecked", "displayTagId", "visibleTagId", "clearTrendTagId", "showMarkLabels",
            "trendTransparent", "showLeftYMarkLines", "showRightYMarkLines", "leftYMakrLines", "rightYMakrLines",
            "Y1AxisColor", "Y2AxisColor", "Y3AxisColor", "showY3Axis", "Y3Min", "Y3Max", "Y3MinTagId", "Y3MaxTagId",
            "Y3ScaleIncrement", "Y3Flag", "showY3MarkLines", "Y3MakrLines", "Y4AxisColor", "suspendTipColor",
            "showY4Axis", "Y4Min", "Y4Max", "Y4MinTagId", "Y4MaxTagId", "Y4ScaleIncrement", "Y4Flag",
            "showY4MarkLines", "Y4MakrLines", "rulerPositionTagId", "rulerWidthTagId", "moveRulerTagId", "startTagId",
            "decimals", "retainDataStop", "display"
        };
        const QMetaObject &mo = TrendView::staticMetaObject;
        QStringList own;
        // Starting at propertyOffset() leaves out the properties inherited from the base classes.
        for (int i = mo.propertyOffset(); i < mo.propertyCount(); ++i)
            own.append(QLatin1String(mo.property(i).name()));
        QCOMPARE(own, expected);
        TrendView view;
        QCOMPARE(view.property("decimals").toInt(), 3);
        QCOMPARE(view.property("displayFormat").toString(), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        QCOMPARE(view.property("suspendTipColor").value<QColor>(), QColor(Qt::lightGray));
        QVERIFY(view.setProperty("Y3MakrLines", 6));
        QCOMPARE(view.property("Y3MakrLines").toInt(), 6);
        QVERIFY(view.setProperty("xFlag", 3.9));
        // The flag takes whole numbers: 3.9 loses its fraction and is not rounded to 4.
        QCOMPARE(view.property("xFlag").toDouble(), 3.0);
        QVERIFY(view.setProperty("trendId", QPoint(2, 1)));
        QCOMPARE(view.property("trendId").toPoint(), QPoint(2, 1));
    }

    void viewSettingsReachTheChart()
    {
        TrendView view;
        view.setTimeInterval(0);
        // A span of 0 seconds is raised to 1.
        QCOMPARE(view.chart()->timeInterval(), 1);
        view.setXMin(20);
        view.setXMax(80);
        view.setXMode(1);
        view.setPointAmount(300);
        // In mode 1 the axis runs from 0 to the point amount, so 300 replaces the limits 20 and 80
        // set before. A minimum set afterwards has no effect either.
        QCOMPARE(view.xMin(), 0.0);
        QCOMPARE(view.xMax(), 300.0);
        view.setXMin(20);
        QCOMPARE(view.xMin(), 0.0);
        QCOMPARE(view.tableItem()->headerTexts().value(3), QStringLiteral("X Value"));
        view.setTrendInfomation(QStringLiteral("a,b;c,d"));
        QCOMPARE(view.tableItem()->rowCount(), 2);
        QCOMPARE(view.tableItem()->cellText(1, 0), QStringLiteral("c"));
        QCOMPARE(view.tableItem()->cellText(1, 1), QStringLiteral("d"));
        QCOMPARE(view.tableItem()->cellText(1, 2), QStringLiteral("#####"));
        TrendView fresh;
        // Semicolons separate rows and commas the fields within a row. An empty entry still takes
        // its row, so this makes two, but neither has both fields and their cells stay empty,
        // without the ##### filler.
        fresh.setTrendInfomation(QStringLiteral(";x"));
        QCOMPARE(fresh.tableItem()->rowCount(), 2);
        QCOMPARE(fresh.tableItem()->cellText(1, 0), QString());
        QCOMPARE(fresh.tableItem()->cellText(0, 2), QString());
    }

    void rotationOnlyWithoutTheTable()
    {
        TrendView view;
        view.resize(400, 300);
        view.setRotate(90);
        // While the table is shown the rotation is not applied. The test sets it again after
        // hiding the table.
        QVERIFY(view.transform().isIdentity());
        view.setShowTable(false);
        view.setRotate(90);
        QVERIFY(!view.transform().isIdentity());
    }

    void hiddenScreenTakesOnlyScaleTags()
    {
        Screen screen(false);
        auto *view = new TrendView;
        screen.scene.addItem(view);
        FakeCurve c0;
        FakeCurve c1;
        FakeCurve c2;
        view->chart()->addTrend(&c0, 0);
        view->chart()->addTrend(&c1, 1);
        view->chart()->addTrend(&c2, 2);
        // On a hidden screen these three calls must do nothing. Otherwise the 0 would switch the
        // curves off, the 1 would clear the first curve, and the ruler would become 5 wide.
        view->slot_visibleTagIdChanged(0, 0, 0);
        view->slot_clearTrendTagIdChanged(1, 0, 0);
        view->slot_rulerWidthTagIdChanged(5.0, 0, 0);
        QVERIFY(c0.enabled());
        QVERIFY(!c0.cleared);
        QCOMPARE(view->chart()->rulerWidth(), 1.0);
        // Scale limits do get through on a hidden screen, but infinity and NaN are refused and the
        // last finite value, 500, is kept.
        view->slot_leftYMaxTagIdChanged(500.0, 0, 0);
        QCOMPARE(view->leftYMax(), 500.0);
        view->slot_leftYMaxTagIdChanged(std::numeric_limits<double>::infinity(), 0, 0);
        view->slot_leftYMaxTagIdChanged(std::nan(""), 0, 0);
        QCOMPARE(view->leftYMax(), 500.0);

        screen.scene.setProperty("isVisible", true);
        // The value is a bit mask with bit 0 for the first curve: 5 is binary 101, so curves 0 and
        // 2 are on and curve 1 is off. In the same way 2, binary 10, clears curve 1 and leaves
        // curve 0 alone.
        view->slot_visibleTagIdChanged(5, 0, 0);
        QVERIFY(c0.enabled());
        QVERIFY(!c1.enabled());
        QVERIFY(c2.enabled());
        view->slot_clearTrendTagIdChanged(2, 0, 0);
        QVERIFY(!c0.cleared);
        QVERIFY(c1.cleared);
        // A negative width is refused and the ruler keeps its width of 1.
        view->slot_rulerWidthTagIdChanged(-3.0, 0, 0);
        QCOMPARE(view->chart()->rulerWidth(), 1.0);
        screen.scene.removeItem(view);
        delete view;
    }

    void displayRetriesWhileARunBitIsRefused()
    {
        TrendView view;
        FakeCurve refusing;
        refusing.runBitAnswer = false;
        FakeCurve after;
        view.chart()->addTrend(&refusing, 0);
        view.chart()->addTrend(&after, 1);
        view.setDisplay(true);
        // The run bits are set curve by curve, and a refusal stops the round there, so the second
        // curve has not been asked yet.
        QCOMPARE(refusing.runBits, QList<bool>{ true });
        QVERIFY(after.runBits.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(refusing.runBits.size() >= 2, 2000);
        // Once the first curve accepts, the next retry gets through to the second one.
        refusing.runBitAnswer = true;
        QTRY_COMPARE_WITH_TIMEOUT(after.runBits, QList<bool>{ true }, 2000);
        const int tries = refusing.runBits.size();
        // Further tries would show up during this wait; after a full round the retrying has to
        // stop.
        QTest::qWait(700);
        QCOMPARE(refusing.runBits.size(), tries);
    }

    // The tool sits on the table's top-left corner the first time it shows
    // and keeps the place the operator dragged it to afterwards; a drag that
    // would leave the view is refused.
    void moveToolPlacedOnTheTableOnce()
    {
        Screen screen;
        auto *view = new TrendView;
        screen.scene.addItem(view);
        view->resize(400, 300);
        // Lays the view out at once instead of waiting for the event loop. Without it the table's
        // position, from which the tool's place is worked out, would not be set yet.
        view->layout()->activate();
        const TableItem *table = view->tableItem();
        QVERIFY(table->y() > 0);
        moveElement *tool = view->moveTool();
        view->slot_tableMoveToolShow();
        QVERIFY(!tool->isVisible());   // no curve, nothing to scroll
        FakeCurve curve;
        view->chart()->addTrend(&curve, 0);
        view->slot_tableMoveToolShow();
        QVERIFY(tool->isVisible());
        // The tool stands on the table: same left edge, its bottom on the table's top.
        const QPointF placed(table->x(), table->y() - tool->size().height());
        QCOMPARE(tool->pos(), placed);
        view->slot_moveToolMovement(QPoint(30, -20));
        QCOMPARE(tool->pos(), placed + QPointF(30, -20));
        // The move is refused as a whole, not shortened to the view's edge, so the tool stays
        // where the last drag left it.
        view->slot_moveToolMovement(QPoint(-1000, 0));
        QCOMPARE(tool->pos(), placed + QPointF(30, -20));
        view->slot_tableMoveToolHide();
        QVERIFY(!tool->isVisible());
        view->slot_tableMoveToolShow();
        QCOMPARE(tool->pos(), placed + QPointF(30, -20));
        screen.scene.removeItem(view);
        delete view;
    }

    // A chart drawing more than three thick curves asks for its next paint
    // no sooner than 25 ms after the last; other charts repaint at once.
    void thickCurvesThrottleRepaints_data()
    {
        QTest::addColumn<int>("curves");
        QTest::addColumn<bool>("thick");
        QTest::addColumn<bool>("throttled");
        QTest::newRow("four thick") << 4 << true << true;
        QTest::newRow("three thick") << 3 << true << false;
        QTest::newRow("four thin") << 4 << false << false;
    }

    void thickCurvesThrottleRepaints()
    {
        QFETCH(int, curves);
        QFETCH(bool, thick);
        QFETCH(bool, throttled);
        Screen screen;
        // The paints counted here come through a shown window: slot_update() only asks for a
        // paint, and the scene needs a view to carry it out.
        QGraphicsView window(&screen.scene);
        window.resize(820, 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *chart = new Chart;
        chart->resize(500, 300);
        screen.scene.addItem(chart);
        std::vector<std::unique_ptr<FakeCurve>> owned;
        for (int i = 0; i < curves; ++i) {
            owned.push_back(std::make_unique<FakeCurve>(QStringLiteral("c%1").arg(i)));
            owned.back()->setThick(thick);
            chart->addTrend(owned.back().get(), i);
        }
        // Lets the paints caused by showing the window and adding the chart finish, so that they
        // are not counted below.
        QTest::qWait(100);
        // A held update must follow the paint well within the throttle's time
        // to tell; a machine under load may need another turn. An update that
        // is not held paints however late it comes.
        bool judged = false;
        int before = 0;
        // Only the throttled case depends on timing and may need repeating; the others are judged
        // by the paint that follows.
        const int turns = throttled ? 10 : 1;
        for (int turn = 0; turn < turns && !judged; ++turn) {
            QElapsedTimer since;
            // Started before the paint, so the measured time is never shorter than the time since
            // that paint. If it is under the limit, the update certainly fell within it.
            since.start();
            paintOnce(*chart);
            before = chart->paints();
            chart->slot_update();
            judged = since.elapsed() < Chart::ThickCurvePaintMs;
            // Waiting three times the limit shows that a held update is dropped and not made up
            // for later: the count must still be the same afterwards.
            QTest::qWait(Chart::ThickCurvePaintMs * 3);
        }
        if (throttled && !judged)
            QSKIP("no paint was followed within the throttle's time: the machine is too loaded to tell");
        if (throttled)
            QCOMPARE(chart->paints(), before);
        else
            QTRY_VERIFY(chart->paints() > before);   // a loaded machine may paint late
        // Once the time has passed, the next update paints.
        before = chart->paints();
        chart->slot_update();
        QTRY_VERIFY(chart->paints() > before);
        screen.scene.removeItem(chart);
        delete chart;
    }

    void deferredDeleteKeepsTheView()
    {
        auto *view = new TrendView;
        // A QPointer turns null when its object is destroyed, so it can be tested without touching
        // a deleted view.
        QPointer<TrendView> guard(view);
        view->deleteLater();
        // Delivers the pending delete request right here, with no event loop. The view must ignore
        // it, which is why the plain delete below is needed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(guard);
        delete view;
    }
};

// Supplies main() with a full QApplication, which the fonts and the windows need. The moc file is
// included below because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestTrendView)
#include "tst_TrendView.moc"
