/*
 * Paints Gauge items into images and checks single pixels, colour counts and the gauge's own
 * figures such as needle angle, number texts and tick count. Most tests set up a gauge of 410 by
 * 410 with makeGauge(), change some settings, call render() and look at points computed by at(),
 * which takes dial coordinates. Several results, among them the limited value, the number texts
 * and the count of dial renders, come out of painting, so they are read after render(). Two tests
 * put the gauge into a scene to see which setters ask for a repaint.
 */
#include "Gauge.h"

#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QtMath>
#include <QtTest>

#include <cmath>

namespace {

// A gauge of 410 x 410: one dial unit per pixel, centre at (205, 205).
QImage render(Gauge &gauge)
{
    // The image starts transparent, so any pixel with alpha above 0 was put there by the gauge.
    // Calling paint() directly needs neither a scene nor a view.
    QImage image(410, 410, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QStyleOptionGraphicsItem option;
    option.exposedRect = QRectF(0, 0, 410, 410);
    gauge.paint(&painter, &option, nullptr);
    return image;
}

// Angles run counter-clockwise from three o'clock, while y grows downwards in an image, hence the
// minus. For example at(100, 90) is (205, 105), straight up, and at(100, 210) is (118, 255), lower
// left.
QPoint at(double radius, double degrees)
{
    const double a = qDegreesToRadians(degrees);
    return QPoint(205 + qRound(radius * std::cos(a)), 205 - qRound(radius * std::sin(a)));
}

bool nearColour(const QColor &a, const QColor &b)
{
    // Each channel may differ by up to 39, which absorbs the blending of smoothed edges.
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 && std::abs(a.blue() - b.blue()) < 40;
}

// Counts exact matches, so pixels blended at a band's edge are left out. That suits tests asking
// whether a colour occurs at all.
int countColour(const QImage &image, const QColor &colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y) == colour ? 1 : 0;
    }
    return n;
}

// Searches a square of 2 * half + 1 pixels a side, 7 by 7 for half 3. Points outside the image are
// skipped, since reading them is not valid.
bool inkAround(const QImage &image, const QPoint &centre, int half)
{
    for (int y = centre.y() - half; y <= centre.y() + half; ++y) {
        for (int x = centre.x() - half; x <= centre.x() + half; ++x) {
            if (image.valid(x, y) && qAlpha(image.pixel(x, y)) > 0)
                return true;
        }
    }
    return false;
}

void makeGauge(Gauge &gauge)
{
    gauge.setGeometry(QRectF(0, 0, 410, 410));
}

const QColor Needle(232, 96, 26);

} // namespace

// Dial gauges: needle, scale, bands, numbers, the dial picture and the tag.
class tst_DisplayGauges : public QObject
{
    Q_OBJECT

private slots:
    void needlePoints_data();
    void needlePoints();
    void valueLimitedWhilePainting();
    void scaleEndsAndAngles();
    void everySecondNumberHidden();
    void quietUpdateMovesWithoutChange();
    void lowWarningBelowLowError();
    void dialRenderedOnlyWhenChanged();
    void bareDialIsTransparentAndRebuilt();
    void reversedScaleRunsCounterClockwise();
    void tinyNumberPrintsZero();
    void fullCircleSharesItsEndNumber_data();
    void fullCircleSharesItsEndNumber();
    void offlineTagKeepsNeedle();
    void zeroRangeAndNoIntervals_data();
    void zeroRangeAndNoIntervals();
    void hugeCountsPaintAtTheirCaps_data();
    void hugeCountsPaintAtTheirCaps();
    void rangeWriteRedrawsTheNumbers();
};

void tst_DisplayGauges::needlePoints_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("angle");
    // The untouched gauge runs from 0 to 320 clockwise over 240 degrees, from 210 across the top
    // to 330. So 160, half the range, lies at 210 - 120 = 90.
    QTest::newRow("middle: up") << 160.0 << 90.0;
    QTest::newRow("minimum: lower left") << 0.0 << 210.0;
    QTest::newRow("maximum: lower right") << 320.0 << 330.0;
}

void tst_DisplayGauges::needlePoints()
{
    QFETCH(double, value);
    QFETCH(double, angle);
    Gauge gauge;
    makeGauge(gauge);
    gauge.setShowCurValue(false);
    gauge.setValue(value);
    // Adding 360 before the remainder brings equal directions to one number: -30 and 330 both give
    // 330.
    QCOMPARE(std::fmod(gauge.needleAngle() + 360, 360.0), angle);
    const QImage image = render(gauge);
    QVERIFY2(nearColour(image.pixelColor(at(100, angle)), Needle), qPrintable(image.pixelColor(at(100, angle)).name()));
    // A quarter turn further on there must be no needle colour, or the first check could be met by
    // a dial that is orange all over.
    QVERIFY(!nearColour(image.pixelColor(at(100, angle + 90)), Needle));
}

void tst_DisplayGauges::valueLimitedWhilePainting()
{
    Gauge gauge;
    makeGauge(gauge);
    gauge.setValue(500);
    // setValue() keeps a value beyond the range as it is. Painting limits it and stores the
    // result, so value() reads 500 before render() and 320 after it.
    QCOMPARE(gauge.value(), 500.0);
    const QImage image = render(gauge);
    QCOMPARE(gauge.value(), 320.0);
    QVERIFY(nearColour(image.pixelColor(at(100, 330)), Needle));
}

void tst_DisplayGauges::scaleEndsAndAngles()
{
    Gauge gauge;
    gauge.setStartValue(0);
    // Through these two setters the ends do not stay equal, the other one gives way by 1: start 0
    // moves the end to 1, then end 0 moves the start to -1.
    QCOMPARE(gauge.endValue(), 1.0);
    gauge.setEndValue(0);
    QCOMPARE(gauge.startValue(), -1.0);
    gauge.setStartAngle(90);
    gauge.setEndAngle(90);
    // The span is the end angle less the start angle, brought into one turn, with no difference
    // counting as a full circle. So 90 to 90 gives 360, 90 to 60 gives -30 + 360 = 330, and 90 to
    // 450 gives 360 again.
    QCOMPARE(gauge.spanAngle(), 360.0);
    gauge.setEndAngle(60);
    QCOMPARE(gauge.spanAngle(), 330.0);
    gauge.setEndAngle(450);
    QCOMPARE(gauge.spanAngle(), 360.0);
}

void tst_DisplayGauges::everySecondNumberHidden()
{
    Gauge gauge;
    makeGauge(gauge);
    gauge.setBackgroundHide(true);
    gauge.setShowCurValue(false);
    // Without a background, a current value or a needle, ink near the ring of numbers can be put
    // down to the numbers.
    gauge.setNeedleWidth(0);
    gauge.setNeedleLongRadius(0);
    gauge.setMajorBisection(20);
    gauge.setIntervalDisplay(true);
    const QImage image = render(gauge);
    // The list holds a text for each of the 20 + 1 positions, the hidden ones included. Hiding
    // affects the painting alone.
    QCOMPARE(gauge.scaleLabels().size(), 21);
    const double radius = 135 - QFontMetrics(gauge.digitFont()).height();
    int shown = 0;
    for (int i = 0; i <= 20; ++i) {
        // Twenty intervals over 240 degrees are 12 degrees each, counted clockwise from 210. Even
        // positions 0, 2, up to 20 carry ink, which makes 11.
        const bool ink = inkAround(image, at(radius, 210 - i * 12), 3);
        QCOMPARE(ink, i % 2 == 0);
        shown += ink ? 1 : 0;
    }
    QCOMPARE(shown, 11);
}

void tst_DisplayGauges::quietUpdateMovesWithoutChange()
{
    Gauge gauge;
    QSignalSpy changes(&gauge, &Gauge::change);
    // With 3 as the second argument the value moves but change() stays silent; with 1 the signal
    // is sent.
    gauge.slot_tagIdChanged(40, 3, 1);
    QCOMPARE(gauge.value(), 40.0);
    QCOMPARE(changes.count(), 0);
    gauge.slot_tagIdChanged(50, 1, 1);
    QCOMPARE(changes.count(), 1);
}

void tst_DisplayGauges::lowWarningBelowLowError()
{
    Gauge gauge;
    makeGauge(gauge);
    gauge.setShowCurValue(false);
    gauge.setValue(160);
    QVERIFY(countColour(render(gauge), Qt::yellow) > 0);
    // A high warning at the maximum 320 leaves the upper yellow band no width, and a low warning
    // of 5 lies below the low error limit. The lower band must then vanish instead of being drawn
    // backwards.
    gauge.setHighWarning(320);
    gauge.setLowWarning(5);
    QCOMPARE(countColour(render(gauge), Qt::yellow), 0);
}

void tst_DisplayGauges::dialRenderedOnlyWhenChanged()
{
    QGraphicsScene scene;
    scene.setProperty("isVisible", true);
    auto *gauge = new Gauge;
    scene.addItem(gauge);
    makeGauge(*gauge);
    render(*gauge);
    QCOMPARE(gauge->dialRenders(), 1);
    // A scene gathers updates and emits changed() from the event loop. The pending ones from
    // adding and sizing the gauge are flushed here, before the spy starts counting.
    QCoreApplication::processEvents();
    QSignalSpy changes(&scene, &QGraphicsScene::changed);
    // The needle is not part of the kept dial picture, so its width costs no new dial, and the
    // setter asks for no repaint either. The low error limit moves a band and the geometry changes
    // the size, so each of these costs one render.
    gauge->setNeedleWidth(30);
    QCoreApplication::processEvents();
    QCOMPARE(changes.count(), 0);
    render(*gauge);
    QCOMPARE(gauge->dialRenders(), 1);
    gauge->setLowError(50);
    QCoreApplication::processEvents();
    QCOMPARE(changes.count(), 1);
    render(*gauge);
    QCOMPARE(gauge->dialRenders(), 2);
    gauge->setGeometry(QRectF(0, 0, 300, 300));
    render(*gauge);
    QCOMPARE(gauge->dialRenders(), 3);
}

void tst_DisplayGauges::bareDialIsTransparentAndRebuilt()
{
    Gauge gauge;
    makeGauge(gauge);
    gauge.setBackgroundHide(true);
    gauge.setShowCurValue(false);
    const QImage image = render(gauge);
    QCOMPARE(qAlpha(image.pixel(at(160, 90))), 0);
    QCOMPARE(qAlpha(image.pixel(at(60, 300))), 0);
    QVERIFY(nearColour(image.pixelColor(at(60, 210)), Needle));
    render(gauge);
    // With the background hidden the dial is not reused: two paints make two renders, unlike in
    // dialRenderedOnlyWhenChanged().
    QCOMPARE(gauge.dialRenders(), 2);
}

void tst_DisplayGauges::reversedScaleRunsCounterClockwise()
{
    Gauge gauge;
    makeGauge(gauge);
    gauge.setShowCurValue(false);
    gauge.setMinValue(100);
    gauge.setMaxValue(0);
    gauge.setValue(0);
    // A minimum above the maximum swaps the sides: 0 now lies lower right at 330 and 100 lower
    // left. The list of number texts still begins with 0.
    QCOMPARE(gauge.needleAngle(), 330.0);
    const QImage image = render(gauge);
    QCOMPARE(gauge.scaleLabels().first(), QStringLiteral("0"));
    QCOMPARE(gauge.scaleLabels().last(), QStringLiteral("100"));
    // The low error band starts at the minimum's end, on the right.
    QVERIFY2(nearColour(image.pixelColor(at(173, 340)), Qt::red), qPrintable(image.pixelColor(at(173, 340)).name()));
    QVERIFY(nearColour(image.pixelColor(at(168, 200)), Qt::green));
}

void tst_DisplayGauges::tinyNumberPrintsZero()
{
    Gauge gauge;
    makeGauge(gauge);
    // The lower end is a tiny negative number. Its text must be a plain 0, without a minus sign or
    // an exponent.
    gauge.setEndValue(-0.0000004);
    gauge.setStartValue(1);
    render(gauge);
    QCOMPARE(gauge.scaleLabels().first(), QStringLiteral("0"));
}

void tst_DisplayGauges::fullCircleSharesItsEndNumber_data()
{
    QTest::addColumn<int>("displayValue");
    QTest::addColumn<QString>("shown");
    QTest::newRow("0: the maximum") << 0 << QStringLiteral("100");
    QTest::newRow("1: the minimum") << 1 << QStringLiteral("0");
}

// Both ends of a full circle fall on one position at the top.
void tst_DisplayGauges::fullCircleSharesItsEndNumber()
{
    QFETCH(int, displayValue);
    QFETCH(QString, shown);
    Gauge gauge;
    makeGauge(gauge);
    gauge.setBackgroundHide(true);
    gauge.setShowCurValue(false);
    gauge.setNeedleWidth(0);
    gauge.setNeedleLongRadius(0);
    gauge.setStartValue(100);
    gauge.setStartAngle(90);
    gauge.setEndAngle(90);
    gauge.setDisplayValue(displayValue);
    QCOMPARE(gauge.spanAngle(), 360.0);
    const QImage image = render(gauge);
    const QFontMetrics metrics(gauge.digitFont());
    const QPoint top = at(135 - metrics.height(), 90);
    // Starting values that any ink replaces: with none found, right stays below left and the next
    // check fails.
    int left = 410;
    int right = -1;
    for (int y = top.y() - metrics.height() / 2; y <= top.y() + metrics.height() / 2; ++y) {
        for (int x = top.x() - 40; x <= top.x() + 40; ++x) {
            if (qAlpha(image.pixel(x, y)) > 0) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    QVERIFY(right >= left);
    // The width of the ink tells which number was printed. A lone 0 is one digit wide, while 100,
    // alone or printed over the 0, is three.
    QVERIFY2(std::abs((right - left + 1) - metrics.boundingRect(shown).width()) <= 3,
             qPrintable(QStringLiteral("ink %1 wide").arg(right - left + 1)));
}

void tst_DisplayGauges::offlineTagKeepsNeedle()
{
    Gauge gauge;
    gauge.slot_tagIdChanged(120, 1, 1);
    // The text is not a number, so the last good value 120 has to stay instead of turning into 0.
    gauge.slot_tagIdChanged(QStringLiteral("#####"), 1, 1);
    QCOMPARE(gauge.value(), 120.0);
}

void tst_DisplayGauges::zeroRangeAndNoIntervals_data()
{
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("labels");
    // N major intervals have N + 1 numbers, so 10 give 11. A count of zero or less leaves the
    // single number at the start.
    QTest::newRow("zero range") << 5.0 << 5.0 << 10 << 5 << 11;
    QTest::newRow("no major intervals") << 0.0 << 100.0 << 0 << 5 << 1;
    QTest::newRow("negative major") << 0.0 << 100.0 << -3 << 5 << 1;
    QTest::newRow("no minor intervals") << 0.0 << 100.0 << 10 << 0 << 11;
}

// Ranges and interval counts from a damaged resource must not divide by zero.
void tst_DisplayGauges::zeroRangeAndNoIntervals()
{
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(int, labels);
    Gauge gauge;
    makeGauge(gauge);
    gauge.setShowCurValue(false);
    gauge.setMinValue(low);
    gauge.setMaxValue(high);
    gauge.setMajorBisection(major);
    gauge.setMinorBisection(minor);
    gauge.setValue(3);
    const QImage image = render(gauge);
    QCOMPARE(gauge.scaleLabels().size(), labels);
    if (low == high) {
        for (const QString &label : gauge.scaleLabels())
            QCOMPARE(label, QStringLiteral("5"));
        // With no range there is no fraction to turn by, so the needle rests at the start angle
        // and no coloured band is drawn, though the value 3 lies outside 5 to 5.
        QCOMPARE(gauge.needleAngle(), 210.0);
        QCOMPARE(countColour(image, Qt::red) + countColour(image, Qt::green), 0);
    }
}

void tst_DisplayGauges::hugeCountsPaintAtTheirCaps_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("labels");
    QTest::addColumn<int>("ticks");
    // Major intervals stop at 1000 and ticks at 10000 in total. So 2^30 by 5 becomes 1000 * 5 =
    // 5000 ticks, and 10 by 2^30 ends at 10000. In the fourth row 1000 * 2^22 is 4194304000,
    // beyond a signed 32-bit integer.
    QTest::newRow("2^30 major") << (1 << 30) << 5 << 1001 << 5000;
    QTest::newRow("2^30 minor") << 10 << (1 << 30) << 11 << 10000;
    QTest::newRow("2^30 both") << (1 << 30) << (1 << 30) << 1001 << 10000;
    QTest::newRow("product past 32 bits") << 1000 << (1 << 22) << 1001 << 10000;
    QTest::newRow("at the caps") << 1000 << 10 << 1001 << 10000;
}

// Counts from a damaged file or a script: the dial is drawn at the bounds
// in a moment, no product overflows (the sanitizers watch).
void tst_DisplayGauges::hugeCountsPaintAtTheirCaps()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(int, labels);
    QFETCH(int, ticks);
    Gauge gauge;
    makeGauge(gauge);
    gauge.setMajorBisection(major);
    gauge.setMinorBisection(minor);
    QElapsedTimer clock;
    clock.start();
    render(gauge);
    // The 20 seconds are a generous limit for slow machines, yet far too short for drawing 2^30
    // ticks.
    QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(gauge.scaleLabels().size(), labels);
    QCOMPARE(gauge.tickCount(), ticks);
}

void tst_DisplayGauges::rangeWriteRedrawsTheNumbers()
{
    QGraphicsScene scene;
    scene.setProperty("isVisible", true);
    auto *gauge = new Gauge;
    scene.addItem(gauge);
    makeGauge(*gauge);
    gauge->setShowCurValue(false);
    render(*gauge);
    QCOMPARE(gauge->scaleLabels().last(), QStringLiteral("320"));
    QCoreApplication::processEvents();
    QSignalSpy changes(&scene, &QGraphicsScene::changed);
    gauge->setMaxValue(500);
    gauge->setMinValue(100);
    QCoreApplication::processEvents();
    // Both writes fall before the event loop runs, so the scene reports them as one change and the
    // dial is rendered just once more.
    QCOMPARE(changes.count(), 1);
    const QImage image = render(*gauge);
    QCOMPARE(gauge->dialRenders(), 2);
    QCOMPARE(gauge->scaleLabels().first(), QStringLiteral("100"));
    QCOMPARE(gauge->scaleLabels().last(), QStringLiteral("500"));
    Gauge untouched;
    makeGauge(untouched);
    untouched.setShowCurValue(false);
    // The number texts alone could be right while an old dial picture is still shown, so the
    // pixels must differ from those of a gauge with the default range.
    QVERIFY(image != render(untouched));
}

QTEST_MAIN(tst_DisplayGauges)
#include "tst_DisplayGauges.moc"
