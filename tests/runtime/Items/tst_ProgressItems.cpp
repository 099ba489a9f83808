/*
 * Draws the linear bar and the ring outside any scene: each test sets an item up by setters or by
 * calling its tag slots directly, then compares its text, its style option or pixels of an
 * offscreen picture. The pixel checks paint through render and read the result through near, on
 * the ring at points found by ringPixel. The bars share one static widget that outlives each of
 * them, so what one bar leaves on it could reach the next; the last test draws several bars in
 * turn to compare them, and the widget is released once at the end.
 */
#include "ProgressBarItem.h"
#include "QSSProgressBar.h"
#include "RoundProgressBarItem.h"

#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QtMath>
#include <QtTest>

#include <cmath>

namespace {

// Calls paint directly, so the item needs no scene or view. The opaque black ground makes a spot
// the item left unpainted differ from the white and blue the ring tests look for.
QImage render(QGraphicsItem &item, const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    QStyleOptionGraphicsItem option;
    option.exposedRect = QRectF(QPointF(0, 0), size);
    item.paint(&painter, &option, nullptr);
    return image;
}

// Compares channel by channel and leaves alpha out. The default of 40 allows for antialiasing yet
// keeps the ring's colours apart: white and (51, 153, 255) differ by 204 in red.
bool near(const QColor &a, const QColor &b, int tolerance = 40)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

// The pixel on the ring's mid-line at `degrees` clockwise from 12 o'clock.
QColor ringPixel(const QImage &image, double degrees, double radius)
{
    // The centre comes from the width alone and serves both axes, so the image must be square. The
    // cosine is subtracted because rows count downwards: in a 200 pixel image, 90 degrees at
    // radius 94 gives x 194, y 100.
    const double c = image.width() / 2.0;
    const double a = qDegreesToRadians(degrees);
    return image.pixelColor(int(c + radius * std::sin(a)), int(c - radius * std::cos(a)));
}

} // namespace

class tst_ProgressItems : public QObject
{
    Q_OBJECT

private slots:
    // Runs once after the last test, while the application object that a widget depends on still
    // exists.
    void cleanupTestCase() { ProgressBarItem::releaseSharedProgressBar(); }
    void barTextAndStyleRange_data();
    void barTextAndStyleRange();
    void barRange();
    void barKeepsValueOnNoNumber();
    void barSheetChunkColour();
    void ringText();
    void ringArcSampled();
    void ringEnds();
    void ringPenWidths();
    void barsRepeatTheStylesDrawing();
};

void tst_ProgressItems::barTextAndStyleRange_data()
{
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("point");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVector<int>>("style"); // minimum, maximum, progress

    // The style takes whole numbers, so this short range is expected a hundred times larger: 1 of
    // 3 becomes 100 of 300. The ranges 0 to 100 and 0 to 200 below go through unscaled.
    QTest::newRow("0..3 at 1") << 0.0 << 3.0 << 1.0 << "%p%" << true << "33.33%" << QVector<int>{ 0, 300, 100 };
    QTest::newRow("0..3 at 1, no point") << 0.0 << 3.0 << 1.0 << "%p%" << false << "33%" << QVector<int>{ 0, 300, 100 };
    // With the ends reversed there is no share to show, so %p gives "Error"; %m is the signed
    // span, 5 - 10 = -5, and %v is still the plain value.
    QTest::newRow("reversed") << 10.0 << 5.0 << 7.0 << "%p% %m %v" << true << "Error -5 7"
                              << QVector<int>{ 1000, 500, 700 };
    // A span of zero cannot be divided by; the bar counts as full, 1 of 1 for the style.
    QTest::newRow("equal ends") << 4.0 << 4.0 << 4.0 << "%p%" << true << "100.00%" << QVector<int>{ 0, 1, 1 };
    // The text keeps the raw 150 while the progress handed to the style stops at the maximum of
    // 100.
    QTest::newRow("above range") << 0.0 << 100.0 << 150.0 << "%v" << true << "150" << QVector<int>{ 0, 100, 100 };
    QTest::newRow("half") << 0.0 << 200.0 << 100.0 << "%p%" << true << "50.00%" << QVector<int>{ 0, 200, 100 };
    // Past int: the share of a fixed range, never an int conversion out of range.
    QTest::newRow("1e12 of 2e12") << 0.0 << 2e12 << 1e12 << "%p%" << true << "50.00%"
                                  << QVector<int>{ 0, 1000000, 500000 };
    // One end past int is enough for the fixed range: -2e9 lies 1e9 into a span of 4e9, a quarter,
    // so 250000 of 1000000.
    QTest::newRow("wide, below int") << -3e9 << 1e9 << -2e9 << "%p%" << true << "25.00%"
                                     << QVector<int>{ 0, 1000000, 250000 };
    QTest::newRow("wide, value past it") << 0.0 << 1e10 << 1e15 << "%p%" << true << "100.00%"
                                         << QVector<int>{ 0, 1000000, 1000000 };
}

void tst_ProgressItems::barTextAndStyleRange()
{
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(double, value);
    QFETCH(QString, format);
    QFETCH(bool, point);
    QFETCH(QString, text);
    QFETCH(QVector<int>, style);

    ProgressBarItem bar;
    // Without a tag the bar shows the midpoint of its range, as barRange checks, so a tag id is
    // needed for the set value to count.
    bar.setTagId(1);
    bar.setRange(minimum, maximum);
    bar.setValue(value);
    bar.setFormat(format);
    bar.setShowDecimalPoint(point);
    bar.setGeometry(QRectF(0, 0, 200, 30));
    QCOMPARE(bar.text(), text);
    const QStyleOptionProgressBar option = bar.barOption();
    QCOMPARE(QVector<int>({ option.minimum, option.maximum, option.progress }), style);
    QVERIFY(!render(bar, QSize(200, 30)).isNull());
}

void tst_ProgressItems::barRange()
{
    ProgressBarItem bar;
    bar.setMaximum(200);
    QCOMPARE(bar.value(), 100.0); // no tag: the midpoint
    bar.setRange(5, 50);
    QCOMPARE(bar.minimum(), 5.0);
    QCOMPARE(bar.maximum(), 50.0);
    QCOMPARE(bar.value(), 28.0); // 27.5 rounded away from zero
}

void tst_ProgressItems::barKeepsValueOnNoNumber()
{
    ProgressBarItem bar;
    bar.setTagId(1);
    bar.slot_tagIdChanged(42, 0, 1);
    QCOMPARE(bar.value(), 42.0);
    // QVariant turns such a text into 0, which would empty the bar; the last good value and the
    // default maximum have to stay instead.
    bar.slot_tagIdChanged(QStringLiteral("#####"), 0, 1);
    QCOMPARE(bar.value(), 42.0);
    bar.slot_maxValueTagIdChanged(QStringLiteral("#####"), 0, 2);
    QCOMPARE(bar.maximum(), 100.0);
}

void tst_ProgressItems::barSheetChunkColour()
{
    ProgressBarItem bar;
    bar.setTagId(1);
    bar.setGeometry(QRectF(0, 0, 200, 30));
    // A full bar puts the sampled centre pixel inside the chunk, and the text is hidden because it
    // could cover that pixel.
    bar.setValue(100);
    bar.setTextVisible(false);
    bar.setStyleSheet(QStringLiteral("QProgressBar { border: none; background: white; }"
                                     " QProgressBar::chunk { background: rgb(255, 0, 0); }"));
    const QImage image = render(bar, QSize(200, 30));
    QVERIFY(near(image.pixelColor(100, 15), Qt::red, 10));
}

void tst_ProgressItems::ringText()
{
    RoundProgressBarItem ring;
    // The untouched ring stands at a quarter, which ringArcSampled relies on for its 90 degree
    // arc.
    QCOMPARE(ring.text(), QStringLiteral("25.0%"));
    ring.setFormat(QStringLiteral("%m"));
    ring.setDecimals(0);
    QCOMPARE(ring.text(), QStringLiteral("101"));
    ring.setFormat(QStringLiteral("%v"));
    ring.slot_tagIdChanged(500, 0, 1);
    QCOMPARE(ring.text(), QStringLiteral("100")); // limited to the range
    ring.slot_tagIdChanged(QStringLiteral("#####"), 0, 1);
    // Only the shown text is limited to the range; the value itself stays at 500, and the text
    // that is no number did not replace it.
    QCOMPARE(ring.value(), 500.0);
    ring.setRange(10, 60);
    QCOMPARE(ring.minValue(), 10.0);
    QCOMPARE(ring.maxValue(), 60.0);
    // A minimum above the maximum pushes the maximum to one past it, 80 + 1 = 81, so the range
    // keeps a span.
    ring.setMinValue(80);
    QCOMPARE(ring.maxValue(), 81.0);
}

void tst_ProgressItems::ringArcSampled()
{
    RoundProgressBarItem ring;
    ring.setGeometry(QRectF(0, 0, 200, 200));
    ring.setTextVisible(false);
    const QImage image = render(ring, QSize(200, 200));
    // The mid-line lies half a pen inside the edge: 6 of the 12 pixels to which ringPenWidths
    // finds the data pen limited.
    const double radius = 100 - 6;
    const QColor blue(51, 153, 255);
    // A quarter covers 0 to 90 degrees clockwise. The samples stay at least 5 degrees off both
    // ends, where edge pixels mix the two colours.
    for (double degrees : { 5.0, 45.0, 85.0 })
        QVERIFY2(near(ringPixel(image, degrees, radius), blue), qPrintable(QString::number(degrees)));
    for (double degrees : { 100.0, 180.0, 270.0, 350.0 })
        QVERIFY2(near(ringPixel(image, degrees, radius), Qt::white), qPrintable(QString::number(degrees)));

    // The same quarter now runs from 12 o'clock back to 270 degrees, so 315 is filled and 45 is
    // not.
    ring.setClockwise(false);
    const QImage counter = render(ring, QSize(200, 200));
    QVERIFY(near(ringPixel(counter, 315, radius), blue));
    QVERIFY(near(ringPixel(counter, 45, radius), Qt::white));
}

void tst_ProgressItems::ringEnds()
{
    RoundProgressBarItem ring;
    ring.setGeometry(QRectF(0, 0, 100, 100));
    ring.setTextVisible(false);
    ring.slot_tagIdChanged(0, 0, 1);
    QImage image = render(ring, QSize(100, 100));
    // An empty ring must not leave a dot at its start, hence the sample at 0 degrees; 44 is the
    // half width of 50 less 6.
    for (double degrees : { 0.0, 90.0, 180.0, 270.0 })
        QVERIFY(near(ringPixel(image, degrees, 44), Qt::white));
    ring.slot_tagIdChanged(100, 0, 1);
    image = render(ring, QSize(100, 100));
    // The sample at 359 degrees would show a gap left just before a full ring closes.
    for (double degrees : { 0.0, 90.0, 180.0, 270.0, 359.0 })
        QVERIFY(near(ringPixel(image, degrees, 44), QColor(51, 153, 255)));
}

void tst_ProgressItems::ringPenWidths()
{
    RoundProgressBarItem ring;
    // The data pen is never left wider than the outline pen: 20 is cut to 12, and narrowing the
    // outline to 6 takes the data pen down with it.
    ring.setDataPenWidth(20);
    QCOMPARE(ring.dataPenWidth(), 12);
    ring.setOutlinePenWidth(6);
    QCOMPARE(ring.dataPenWidth(), 6);
    ring.setDecimals(-1);
    QCOMPARE(ring.decimals(), 1);
}

QTEST_MAIN(tst_ProgressItems)
#include "tst_ProgressItems.moc"

// Bars in turn (a size, a value or a sheet changed, then the first look
// again) each show what the style itself draws for them, never the look the
// bar before left.
void tst_ProgressItems::barsRepeatTheStylesDrawing()
{
    struct Look
    {
        QSize size;
        double value;
        QString sheet;
    };
    const QString red = QStringLiteral("QProgressBar::chunk { background: rgb(255, 0, 0); }");
    const Look looks[] = { { QSize(120, 20), 30, QString() }, { QSize(120, 20), 30, QString() },
                           { QSize(120, 20), 70, QString() }, { QSize(90, 20), 70, QString() },
                           { QSize(90, 20), 70, red },        { QSize(120, 20), 30, QString() } };
    for (const Look &look : looks) {
        ProgressBarItem bar;
        bar.setTagId(1);
        bar.setGeometry(QRectF(QPointF(0, 0), look.size));
        bar.setRange(0, 100);
        bar.setValue(look.value);
        bar.setTextVisible(false);
        bar.setStyleSheet(look.sheet);
        // The margin of 10 pixels on the right and below brings anything drawn outside the bar
        // into the comparison.
        const QImage shown = render(bar, look.size + QSize(10, 10));

        QSSProgressBar *shared = ProgressBarItem::sharedProgressBar();
        QImage direct(shown.size(), QImage::Format_ARGB32);
        direct.fill(Qt::black);
        QPainter painter(&direct);
        QStyleOptionProgressBar option = bar.barOption();
        // A style sheet acts through the widget's own style and the widget passed to it, so the
        // shared bar must wear this bar's sheet here; that is why the direct drawing follows the
        // bar's own.
        shared->style()->drawControl(QStyle::CE_ProgressBar, &option, &painter, shared);
        painter.end();
        // The picture is drawn over the ground once, not each edge: antialiased
        // edges may round a step apart.
        int off = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                off += near(shown.pixelColor(x, y), direct.pixelColor(x, y), 6) ? 0 : 1;
        QVERIFY2(off == 0, qPrintable(QStringLiteral("%1 pixels off at %2 wide, value %3").arg(off).arg(look.size.width()).arg(look.value)));
    }
}
