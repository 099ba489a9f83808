/*
 * Drives the bar, meter, slider and table items through their setters, tag slots and synthetic
 * mouse events, with no view or window. Results are read back from getters, signal spies, rebuild
 * counters and the pixels of an image the item was painted into. Qt Test feeds a test from the
 * rows of its _data slot, so most expected numbers stand in those tables. Items are built anew in
 * the tests, and many expectations lean on their defaults, such as a range of 0 to 100. The
 * exception is the user model, which is installed globally and has to be released again.
 */
#include "Bar.h"
#include "Meter.h"
#include "Slider.h"
#include "Table.h"
#include "UserModel.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QStyleOptionGraphicsItem>
#include <QElapsedTimer>
#include <QtTest>

#include <cmath>

namespace {

// Paints an item whose drawing starts at the item origin into an image of the given size.
QImage render(QGraphicsItem &item, const QSize &size)
{
    // The white ground makes untouched pixels a known colour, so a probe for a dark or strong
    // colour finds only what the item drew. A probe for white needs a dark item background first,
    // as barPixels sets up.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionGraphicsItem option;
    // Items may limit their drawing to the exposed rectangle, so the whole image is exposed here.
    // barPartialPaintsMatchTheWhole builds its own option to expose less.
    option.exposedRect = QRectF(QPointF(0, 0), size);
    item.paint(&painter, &option, nullptr);
    return image;
}

// Compares channel by channel and ignores alpha. The tolerance absorbs antialiasing and tints:
// with 45, (210, 215, 45) still counts as the yellow (255, 255, 0), while a blue of 46 does not.
bool near(const QColor &a, const QColor &b, int tolerance = 40)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

// Whether any pixel of the rectangle has about the colour.
bool anyPixel(const QImage &image, const QRect &area, const QColor &colour, int tolerance = 40)
{
    // QRect's bottom() and right() are the last pixels inside, hence <=. Points outside the image
    // are skipped, so a probe may overlap its edge, and one lying wholly outside finds nothing.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.rect().contains(x, y) && near(image.pixelColor(x, y), colour, tolerance))
                return true;
    return false;
}

// Keeps the order of the ticks and drops exact repeats. The slack of 1e-9 saves an end tick that
// rounding pushed just past a bound. Two ticks differing only by rounding both stay.
QVector<double> inRange(const QVector<double> &ticks, double low, double high)
{
    QVector<double> kept;
    for (double t : ticks)
        if (t >= low - 1e-9 && t <= high + 1e-9 && !kept.contains(t))
            kept << t;
    return kept;
}

// Multiplies instead of adding up, so rounding errors do not grow along the list, and the slack
// keeps the last value: steps(-0.3, 0.7, 0.1) gives 11 values. The step must be positive, or the
// loop has no proper end.
QVector<double> steps(double from, double to, double step)
{
    QVector<double> values;
    for (int i = 0; from + i * step <= to + 1e-9; ++i)
        values << from + i * step;
    return values;
}

// Refuses every right.
class RefusingUsers : public UserModel
{
public:
    // Lets a test check how often the right was asked for, not only that it was refused.
    int asked = 0;
    bool checkAuthority(int, bool) override
    {
        ++asked;
        return false;
    }
};

// Delivers straight to the scene and returns when the handlers are done, so a test can check the
// result on the next line. Positions are scene coordinates, and the scene maps them for the item
// that receives the event.
void sendMouse(QGraphicsScene &scene, QEvent::Type type, const QPointF &at)
{
    QGraphicsSceneMouseEvent event(type);
    event.setScenePos(at);
    event.setPos(at);
    // As with real input, a move names no button of its own but reports the left one as held, and
    // a release names the left button with none held any more.
    event.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : Qt::LeftButton);
    event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
    // This is the event's own point even for a move, so a handler measuring the drag from here
    // would get a distance of zero.
    event.setButtonDownScenePos(Qt::LeftButton, at);
    QCoreApplication::sendEvent(&scene, &event);
}

} // namespace

// The bar, the arc meter and the static grid: scale ticks, range rules,
// limit colours, the drawn bar, dial geometry, divisions, the flash step and
// the cached pictures.
class tst_ScaleItems : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as tests in this order. A slot ending in _data only fills the
    // table for the slot of the same name, which then runs once per row.
    void barTicks_data();
    void barTicks();
    void barHugeCopiesAtTheirCaps_data();
    void barHugeCopiesAtTheirCaps();
    void barRangeKeepsApart_data();
    void barRangeKeepsApart();
    void barLimitStates();
    void valuesThatAreNoNumbersKeepTheLast();
    void barPixels_data();
    void barPixels();
    void barTicksRebuiltOnlyOnTheirTriggers();
    void barLabelsFollowTheirTriggers_data();
    void barLabelsFollowTheirTriggers();
    void barPartialPaintsMatchTheWhole_data();
    void barPartialPaintsMatchTheWhole();
    void meterGeometry_data();
    void meterGeometry();
    void meterRange_data();
    void meterRange();
    void meterNeedleClampsToTheEnds();
    void meterDivisions_data();
    void meterDivisions();
    void meterFlashStepsRestore();
    void meterDialRenderedOnce();
    void sliderPressSetsTheValue_data();
    void sliderPressSetsTheValue();
    void sliderRangeRecentres();
    void sliderTooNarrowDrawsNothing();
    void sliderRefusedPressMovesNothing();
    void sliderWithoutTagAsScroller();
    void tableGrid_data();
    void tableGrid();
    void tableRendersOnlyOnItsTriggers();
};

void tst_ScaleItems::barTicks_data()
{
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("copies");
    QTest::addColumn<QVector<double>>("majors");
    QTest::addColumn<QVector<double>>("minors");

    // Four divisions of 100 put the majors 25 apart, and five copies split each into steps of 5.
    // The minors include the places of the majors, which makes 21 of them.
    QTest::newRow("0..100 by 4") << 0.0 << 100.0 << 4 << 5 << QVector<double> { 0, 25, 50, 75, 100 }
                                 << steps(0, 100, 5);
    // Zero is the fourth tick here, reached as -0.3 + 3 * 0.1, where plain floating point leaves a
    // tiny remainder. No copies means no minor ticks.
    QTest::newRow("-0.3..0.7 by 10") << -0.3 << 0.7 << 10 << 0 << steps(-0.3, 0.7, 0.1) << QVector<double>();
    QTest::newRow("no divisions") << 0.0 << 100.0 << 0 << 5 << QVector<double>() << QVector<double>();
    QTest::newRow("negative count") << 0.0 << 100.0 << -3 << 5 << QVector<double>() << QVector<double>();
}

void tst_ScaleItems::barTicks()
{
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(int, count);
    QFETCH(int, copies);
    QFETCH(QVector<double>, majors);
    QFETCH(QVector<double>, minors);

    Bar bar;
    bar.setGeometry(QRectF(0, 0, 80, 200));
    // Either bound can push the other away when they meet. In these rows the maximum stays above
    // the default minimum of 0 and the minimum then goes below the new maximum, so both keep the
    // values given.
    bar.setMaxValue(maximum);
    bar.setMinValue(minimum);
    bar.setCopies(copies);
    bar.setMajorScaleCount(count);
    const QVector<double> gotMajors = bar.majorTicks();
    QCOMPARE(gotMajors.size(), majors.size());
    for (int i = 0; i < majors.size(); ++i)
        QVERIFY2(std::fabs(gotMajors.at(i) - majors.at(i)) < 1e-9, qPrintable(QString::number(gotMajors.at(i))));
    // The loop above would accept a remainder such as 5e-17, but a label made from that would not
    // read as a plain zero, so this comparison is exact.
    if (minimum < 0 && maximum > 0)
        QVERIFY(gotMajors.contains(0.0));   // exactly zero, so the label reads "0"
    // The raw list may run past the range or repeat a value, so only what is visible is compared.
    // By the counts in barHugeCopiesAtTheirCaps_data it holds (count + 1) * copies ticks: 25 for 4
    // and 5, of which 21 lie within 0 to 100.
    const QVector<double> gotMinors = inRange(bar.minorTicks(), minimum, maximum);
    QCOMPARE(gotMinors.size(), minors.size());
    for (int i = 0; i < minors.size(); ++i)
        QVERIFY(std::fabs(gotMinors.at(i) - minors.at(i)) < 1e-9);
    // Without divisions the frame is drawn alone and nothing is divided by zero.
    render(bar, QSize(80, 200));
}

void tst_ScaleItems::barHugeCopiesAtTheirCaps_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("copies");
    QTest::addColumn<int>("minors");
    // Five groups of 2^30 would overflow an int, so the copies stop at 1000 per group.
    QTest::newRow("2^30 copies of 4 divisions") << 4 << (1 << 30) << 5 * 1000;
    // With 101 groups the total is what limits the copies: 101 * 99 = 9999 stays below 10000, and
    // one more copy would exceed it.
    QTest::newRow("2^30 copies of 100 divisions") << 100 << (1 << 30) << 101 * 99;
    // Once the majors alone use up the allowance there is no room for a single copy, so the minor
    // list is empty rather than cut off partway.
    QTest::newRow("2^30 of each") << (1 << 30) << (1 << 30) << 0;
}

// A count from a damaged file or a script: no overflowing product, no
// endless tick list; the scale is drawn at the bounds in a moment.
void tst_ScaleItems::barHugeCopiesAtTheirCaps()
{
    QFETCH(int, count);
    QFETCH(int, copies);
    QFETCH(int, minors);
    Bar bar;
    bar.setGeometry(QRectF(0, 0, 80, 200));
    bar.setMaxValue(100);
    bar.setMinValue(0);
    bar.setCopies(copies);
    bar.setMajorScaleCount(count);
    QCOMPARE(bar.minorTicks().size(), minors);
    // 10000 divisions have 10001 ticks, counting both ends.
    QVERIFY(bar.majorTicks().size() <= 10001);
    QElapsedTimer clock;
    clock.start();
    render(bar, QSize(80, 200));
    // The limit is in milliseconds and deliberately loose. It tells a bounded scale from one drawn
    // in 2^30 steps and says nothing about normal painting speed.
    QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
}

void tst_ScaleItems::barRangeKeepsApart_data()
{
    QTest::addColumn<QString>("write");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");

    // Writing the property makes the written bound win and moves the other one unit away: a
    // minimum of 100 against a maximum of 100 gives 100 to 101.
    QTest::newRow("min onto max") << "minValue" << 100.0 << 100.0 << 101.0;
    QTest::newRow("min above max") << "minValue" << 150.0 << 150.0 << 151.0;
    QTest::newRow("max onto min") << "maxValue" << 0.0 << -1.0 << 0.0;
    // A bound from a tag gives way instead. The maximum -5 is below the minimum 0, so it becomes 0
    // + 1, and the minimum stays as it was.
    QTest::newRow("max tag below min") << "maxTag" << -5.0 << 0.0 << 1.0;
    QTest::newRow("min tag above max") << "minTag" << 300.0 << 99.0 << 100.0;
    // NaN is only a mark within this table. The test turns it into the text "#####", which does
    // not convert to a number, and the range has to stay at its default.
    QTest::newRow("max tag no number") << "maxTag" << qQNaN() << 0.0 << 100.0;
}

void tst_ScaleItems::barRangeKeepsApart()
{
    QFETCH(QString, write);
    QFETCH(double, value);
    QFETCH(double, minimum);
    QFETCH(double, maximum);

    Bar bar;
    const QVariant v = std::isnan(value) ? QVariant(QStringLiteral("#####")) : QVariant(value);
    if (write == "maxTag")
        bar.slot_maxValueTagIdChanged(v, 0, 9);
    else if (write == "minTag")
        bar.slot_minValueTagIdChanged(v, 0, 9);
    else
        QVERIFY(bar.setProperty(qPrintable(write), value));
    QCOMPARE(bar.minValue(), minimum);
    QCOMPARE(bar.maxValue(), maximum);
}

void tst_ScaleItems::barLimitStates()
{
    Bar bar;
    bar.setBarBgColor(QColor(1, 2, 3));
    bar.setInitialized(true);
    QSignalSpy flash(&bar, &Bar::limitFlash);

    // The second argument picks the state: here 1 gives red, 2 yellow and 3 blue, whatever the
    // number itself. Both 1 and 4 count as being at a limit.
    bar.slot_tagIdChanged(90, 1, -1);
    QCOMPARE(bar.barColor(), QColor(Qt::red));
    QVERIFY(bar.inLimitState());
    bar.setBarBgColor(Qt::white);   // a blink step swapped it
    // Going from one limit state to another must neither restore the background nor remember the
    // swapped white as the original, or the later return to normal would bring back the wrong
    // colour.
    bar.slot_tagIdChanged(91, 4, -1);
    QCOMPARE(bar.barBgColor(), QColor(Qt::white));

    bar.slot_tagIdChanged(50, 3, -1);
    QCOMPARE(bar.barColor(), QColor(Qt::blue));
    // Leaving the limit state brings back the background from before it, not the white of the
    // blink step.
    QCOMPARE(bar.barBgColor(), QColor(1, 2, 3));
    bar.slot_tagIdChanged(10, 2, -1);
    QCOMPARE(bar.barColor(), QColor(Qt::yellow));

    // The signal marks crossings only: into the limit with 1, out with 3 and in again with 2. The
    // step from 1 to 4 stays inside and adds none.
    QCOMPARE(flash.count(), 3);
    QCOMPARE(flash.at(0).at(0).toBool(), true);
    QCOMPARE(flash.at(1).at(0).toBool(), false);
    QCOMPARE(flash.at(2).at(0).toBool(), true);
}

void tst_ScaleItems::valuesThatAreNoNumbersKeepTheLast()
{
    Bar bar;
    bar.slot_tagIdChanged(42.5, 0, -1);
    bar.slot_tagIdChanged(QStringLiteral("#####"), 3, -1);
    QCOMPARE(bar.barValue(), 42.5);

    Slider slider;
    QSignalSpy changed(&slider, &Slider::change);
    slider.slot_tagIdChanged(42.5, 0, -1);
    slider.slot_tagIdChanged(QStringLiteral("#####"), 0, -1);
    QCOMPARE(slider.value(), 42.5);
    // The one signal belongs to 42.5, which differs from the slider's default of 50. The text
    // after it must not look like a change.
    QCOMPARE(changed.count(), 1);

    Meter meter;
    meter.slot_tagIdChanged(42.5, 0, 0);
    meter.slot_tagIdChanged(QStringLiteral("#####"), 3, 0);
    QCOMPARE(meter.value(), 42.5);

    // A hidden screen drops values.
    QGraphicsScene scene;
    // QGraphicsScene declares no such property, so this makes a dynamic one that the item looks up
    // by name.
    scene.setProperty("isVisible", false);
    auto *hidden = new Bar;
    scene.addItem(hidden);
    hidden->slot_tagIdChanged(70, 0, -1);
    // 20 is the value a new bar starts with, so the 70 never arrived.
    QCOMPARE(hidden->barValue(), 20.0);
}

void tst_ScaleItems::barPixels_data()
{
    QTest::addColumn<int>("scale");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("limitKind");
    QTest::addColumn<double>("upper");
    QTest::addColumn<bool>("markers");
    QTest::addColumn<QString>("probe");
    QTest::addColumn<bool>("found");

    // The probes are about pixels in and around the bar rectangle.
    QTest::newRow("arrow on top above the range") << 1 << 150.0 << -1 << 80.0 << false << "yellow arrow top" << true;
    QTest::newRow("no arrow within") << 1 << 50.0 << -1 << 80.0 << false << "yellow arrow top" << false;
    QTest::newRow("top scale marker below") << 3 << 50.0 << 3 << 80.0 << true << "marker below" << true;
    QTest::newRow("top scale marker not above") << 3 << 50.0 << 3 << 80.0 << true << "marker above" << false;
    // With the upper limit at the end of the range, kind 3 leaves the line out while kind 1 still
    // draws it. The third row of this group moves the limit to 80 to show that kind 3 does draw
    // lines inside the range.
    QTest::newRow("kind 3 at max: no line") << 1 << 10.0 << 3 << 100.0 << false << "white line at upper" << false;
    QTest::newRow("kind 1 at max: line") << 1 << 10.0 << 1 << 100.0 << false << "white line at upper" << true;
    QTest::newRow("kind 3 inside: line") << 1 << 10.0 << 3 << 80.0 << false << "white line at upper" << true;
    QTest::newRow("value text with scale") << 1 << 50.0 << -1 << 80.0 << false << "text" << true;
    QTest::newRow("no value text without scale") << 0 << 50.0 << -1 << 80.0 << false << "text" << false;
}

void tst_ScaleItems::barPixels()
{
    QFETCH(int, scale);
    QFETCH(double, value);
    QFETCH(int, limitKind);
    QFETCH(double, upper);
    QFETCH(bool, markers);
    QFETCH(QString, probe);
    QFETCH(bool, found);

    Bar bar;
    // Of the sides used in the table only the top one lays the bar flat, so the others share the
    // upright size.
    const bool horizontal = scale == Bar::TopScale;
    const QSize size = horizontal ? QSize(300, 90) : QSize(90, 300);
    bar.setGeometry(QRectF(QPointF(0, 0), size));
    bar.setScalePosition(Bar::ScalePos(scale));
    if (scale == Bar::NoScale)
        bar.setIsHorizonal(false);
    bar.setLimitMarkersEnable(markers);
    // The colours are far apart on purpose, so that a probe cannot mistake the fill, the
    // background, a limit marker or the text for one another.
    bar.setNormalColor(QColor(0, 0, 255));
    bar.setBarBgColor(QColor(40, 40, 40));
    QFont big;
    big.setPixelSize(14);
    bar.setFont(big);
    bar.setPen(QPen(Qt::red));
    bar.setUpperLimitColor(QColor(255, 0, 255));
    bar.setLimits(limitKind, upper, 20);
    bar.slot_tagIdChanged(value, 0, -1);
    const QImage image = render(bar, size);
    const QRect b = bar.barRect();
    // An empty rectangle would give the probes nothing to search, and the rows that expect nothing
    // to be found would pass for the wrong reason.
    QVERIFY(b.isValid());

    if (probe == "yellow arrow top") {
        // The gloss over the filled part tints the arrow slightly.
        QCOMPARE(anyPixel(image, QRect(b.left(), b.top(), b.width(), 30), QColor(255, 255, 0), 45), found);
    } else if (probe == "marker below") {
        // On a flat bar valueToPixel gives an x. The probe is 9 pixels wide around it and starts
        // on the first row below the bar.
        const int q = int(bar.valueToPixel(upper));
        QCOMPARE(anyPixel(image, QRect(q - 4, b.bottom() + 1, 9, 8), QColor(255, 0, 255), 10), found);
    } else if (probe == "marker above") {
        const int q = int(bar.valueToPixel(upper));
        // Covers the rows from 8 to 2 pixels above the bar and leaves out the one touching it, so
        // a blended bar edge cannot pass for a marker.
        QCOMPARE(anyPixel(image, QRect(q - 4, b.top() - 8, 9, 7), QColor(255, 0, 255), 10), found);
    } else if (probe == "white line at upper") {
        const int q = int(bar.valueToPixel(upper));
        // The value in these rows is 10, far below the limits of 80 and 100, so the row searched
        // crosses the dark unfilled part, where white can only come from the line.
        QCOMPARE(anyPixel(image, QRect(b.left(), q, b.width(), 1), QColor(Qt::white), 10), found);
    } else if (probe == "text") {
        // The value text in the item pen's red, inside the bar.
        QCOMPARE(anyPixel(image, b, QColor(Qt::red), 60), found);
    }
}

void tst_ScaleItems::barTicksRebuiltOnlyOnTheirTriggers()
{
    Bar bar;
    bar.setGeometry(QRectF(0, 0, 80, 200));
    // Taken after setGeometry, so that whatever the setup rebuilt is not counted.
    const int before = bar.tickRebuilds();
    for (int i = 0; i < 20; ++i) {
        bar.slot_tagIdChanged(i * 5, 0, -1);
        render(bar, QSize(80, 200));
    }
    bar.setBarBgColor(Qt::green);
    bar.setInvertedAppearance(true);
    QCOMPARE(bar.tickRebuilds(), before);
    bar.setMaxValue(200);
    bar.setMajorScaleCount(2);
    bar.setScalePosition(Bar::RightScale);
    // Nothing is painted between the three setters, so the count of three shows that each rebuilds
    // at once. A rebuild put off until the next paint would not have happened yet.
    QCOMPARE(bar.tickRebuilds(), before + 3);
}

namespace {

// What may change under a bar's laid-out labels and value text.
enum class BarChange { Value, Font, Geometry, Range, Decimals, ScaleSide, Inverted, Horizontal };

// The bar must already be in a scene, since the font change goes through it. A new case has to
// differ visibly from the state scaledBar leaves, because the test demands a changed picture.
void applyBarChange(Bar &bar, BarChange change)
{
    switch (change) {
    case BarChange::Value: bar.slot_tagIdChanged(73.5, 0, -1); break;
    case BarChange::Font: {
        // Without project languages a bar takes its scene's font.
        QFont large;
        large.setPixelSize(19);
        bar.scene()->setFont(large);
        break;
    }
    case BarChange::Geometry: bar.setGeometry(QRectF(0, 0, 110, 260)); break;
    case BarChange::Range: bar.setMaxValue(250); break;
    case BarChange::Decimals: bar.setDecimaldigits(2); break;
    case BarChange::ScaleSide: bar.setScalePosition(Bar::RightScale); break;
    case BarChange::Inverted: bar.setInvertedAppearance(true); break;
    case BarChange::Horizontal: bar.setScalePosition(Bar::BottomScale); break;
    }
}

// The scene owns the bar and deletes it, so callers must not. Two bars made here look alike, which
// lets one stand in as the unpainted twin of the other.
Bar *scaledBar(QGraphicsScene &scene)
{
    QFont small;
    small.setPixelSize(11);
    scene.setFont(small);
    auto *bar = new Bar;
    scene.addItem(bar);
    bar->setGeometry(QRectF(0, 0, 120, 280));
    bar->setPen(QPen(Qt::black));
    bar->slot_tagIdChanged(40, 0, -1);
    return bar;
}

} // namespace

// The macro has to stand outside any namespace and before the first use of the type, here as a
// table column and in QFETCH.
Q_DECLARE_METATYPE(BarChange)

void tst_ScaleItems::barLabelsFollowTheirTriggers_data()
{
    QTest::addColumn<BarChange>("change");
    QTest::addColumn<bool>("labelsAgain");

    // Only the value text changes with the value, so the scale labels keep their layout. The other
    // changes touch what the labels say, where they stand or how large they are.
    QTest::newRow("value") << BarChange::Value << false;
    QTest::newRow("font") << BarChange::Font << true;
    QTest::newRow("geometry") << BarChange::Geometry << true;
    QTest::newRow("range") << BarChange::Range << true;
    QTest::newRow("decimals") << BarChange::Decimals << true;
    QTest::newRow("scale side") << BarChange::ScaleSide << true;
    QTest::newRow("inverted") << BarChange::Inverted << true;
    QTest::newRow("horizontal") << BarChange::Horizontal << true;
}

// The labels and the value text are laid out once and drawn from that
// layout: after any change a bar painted before must look exactly like one
// that never was.
void tst_ScaleItems::barLabelsFollowTheirTriggers()
{
    QFETCH(BarChange, change);
    QFETCH(bool, labelsAgain);
    const QSize size(300, 300);

    QGraphicsScene paintedScene;
    Bar *painted = scaledBar(paintedScene);
    const QImage before = render(*painted, size);
    for (int i = 0; i < 5; ++i)
        render(*painted, size);
    // The first paint lays the labels out, and the five after it reuse that layout.
    QCOMPARE(painted->labelLayouts(), 1);
    applyBarChange(*painted, change);
    const QImage after = render(*painted, size);
    render(*painted, size);
    // Painting twice after the change shows that the new layout is kept as well: laying out on
    // each paint would give 3 here.
    QCOMPARE(painted->labelLayouts(), labelsAgain ? 2 : 1);

    QGraphicsScene freshScene;
    Bar *fresh = scaledBar(freshScene);
    // This bar gets the same change before its first paint, so it holds no earlier layout that
    // could have gone stale.
    applyBarChange(*fresh, change);
    // If the change had no visible effect, the comparison below would pass even with an outdated
    // layout.
    QVERIFY(after != before);
    QVERIFY(after == render(*fresh, size));
}

void tst_ScaleItems::barPartialPaintsMatchTheWhole_data()
{
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("border");
    QTest::addColumn<QString>("part");

    // Four sides, two borders and three parts make 24 rows, with the row name built from all three
    // so a failure can be placed.
    for (int scale : {int(Bar::LeftScale), int(Bar::RightScale), int(Bar::TopScale), int(Bar::BottomScale)}) {
        for (int border : {0, 4}) {
            for (const char *part : {"value update", "scale", "corner"})
                QTest::addRow("scale %d, border %d, %s", scale, border, part) << scale << border << QString(part);
        }
    }
}

// A value change exposes the bar alone; an overlapping item exposes any part.
// Whatever is exposed must come out as the whole paint has it.
void tst_ScaleItems::barPartialPaintsMatchTheWhole()
{
    QFETCH(int, scale);
    QFETCH(int, border);
    QFETCH(QString, part);

    const bool horizontal = scale == Bar::TopScale || scale == Bar::BottomScale;
    const QSize size = horizontal ? QSize(260, 110) : QSize(110, 260);
    Bar bar;
    bar.setGeometry(QRectF(QPointF(0, 0), size));
    bar.setScalePosition(Bar::ScalePos(scale));
    bar.setBorderWidthVal(border);
    bar.setPen(QPen(Qt::black, 2));
    bar.slot_tagIdChanged(55, 0, -1);
    const QImage whole = render(bar, size);

    // One pixel more than the bar on each side, so its edges are part of the comparison.
    QRect exposed = bar.barRect().adjusted(-1, -1, 1, 1);
    if (part == "scale")
        exposed = horizontal ? QRect(0, 0, size.width(), size.height() / 2) : QRect(0, 0, size.width() / 2, size.height());
    else if (part == "corner")
        exposed = QRect(QPoint(size.width() / 3, size.height() / 3), size / 2);
    if (scale == Bar::RightScale && part == "scale")
        exposed.moveRight(size.width() - 1);
    if (scale == Bar::BottomScale && part == "scale")
        exposed.moveBottom(size.height() - 1);

    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionGraphicsItem option;
    // The painter itself is not clipped, so the item may draw beyond this rectangle. Only the
    // pixels inside it are compared.
    option.exposedRect = exposed;
    bar.paint(&painter, &option, nullptr);
    painter.end();
    QCOMPARE(image.copy(exposed), whole.copy(exposed));
}

void tst_ScaleItems::meterGeometry_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("span");
    QTest::addColumn<double>("radius");

    // In these four rows the chord of the arc, 2 * radius * sin(span / 2), is 0.8 of the width: 2
    // * 92.4 * sin(60) = 160 for 200. In the 300 and 400 wide rows the rise, radius * (1 -
    // cos(span / 2)), is 70, or 0.7 of the height.
    QTest::newRow("200x100") << QSize(200, 100) << 120.0 << 92.4;
    QTest::newRow("400x100") << QSize(400, 100) << 94.5 << 217.9;
    QTest::newRow("300x100") << QSize(300, 100) << 121.0 << 137.86;
    QTest::newRow("tall") << QSize(100, 200) << 120.0 << 46.2;
}

void tst_ScaleItems::meterGeometry()
{
    QFETCH(QSize, size);
    QFETCH(double, span);
    QFETCH(double, radius);

    const Meter::Geometry g = Meter::geometryFor(size.width(), size.height());
    // The table holds rounded figures, so the comparison allows a little more than half of their
    // last digit.
    QVERIFY2(std::fabs(g.span - span) < 0.06, qPrintable(QString::number(g.span)));
    QVERIFY2(std::fabs(g.radius - radius) < 0.06, qPrintable(QString::number(g.radius)));
}

void tst_ScaleItems::meterRange_data()
{
    QTest::addColumn<QString>("write");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");

    // The rule is the same as for the bar: a written property pushes the other bound one unit
    // away, while a bound from a tag is itself held one unit off.
    QTest::newRow("minimum onto maximum") << "minimum" << QVariant(100.0) << 100.0 << 101.0;
    QTest::newRow("maximum onto minimum") << "maximum" << QVariant(0.0) << -1.0 << 0.0;
    QTest::newRow("max tag 0") << "maxTag" << QVariant(0) << 0.0 << 1.0;
    QTest::newRow("min tag 120") << "minTag" << QVariant(120) << 99.0 << 100.0;
    QTest::newRow("min tag no number") << "minTag" << QVariant(QStringLiteral("#####")) << 0.0 << 100.0;
    QTest::newRow("max tag 250") << "maxTag" << QVariant(250) << 0.0 << 250.0;
}

void tst_ScaleItems::meterRange()
{
    QFETCH(QString, write);
    QFETCH(QVariant, value);
    QFETCH(double, minimum);
    QFETCH(double, maximum);

    Meter meter;
    if (write == "maxTag")
        meter.slot_maxValueTagIdChanged(value, 0, 0);
    else if (write == "minTag")
        meter.slot_minValueTagIdChanged(value, 0, 0);
    else
        QVERIFY(meter.setProperty(qPrintable(write), value));
    QCOMPARE(meter.minimum(), minimum);
    QCOMPARE(meter.maximum(), maximum);
}

void tst_ScaleItems::meterNeedleClampsToTheEnds()
{
    Meter meter;
    meter.setGeometry(QRectF(0, 0, 200, 100));
    meter.slot_tagIdChanged(150, 0, 0);
    // The angle is measured from upright and positive to the left. Over 0 to 100 it is 60 - 120 *
    // value / 100, so 50 gives 0, and 150 is held at the angle of 100.
    QCOMPARE(meter.needleAngle(), -60.0);   // the right end of a 120 degree arc
    meter.slot_tagIdChanged(-20, 0, 0);
    QCOMPARE(meter.needleAngle(), 60.0);
    meter.slot_tagIdChanged(50, 0, 0);
    QCOMPARE(meter.needleAngle(), 0.0);

    // The needle's red reaches the right part of the dial for 150.
    meter.setNeedleColor(QColor(255, 0, 0));
    // With the background and the marks off, red found in the picture is the needle's.
    meter.setBackgroundHide(true);
    meter.setShowMarks(false);
    meter.slot_tagIdChanged(150, 0, 0);
    const QImage image = render(meter, QSize(200, 100));
    QVERIFY(anyPixel(image, QRect(130, 0, 70, 100), QColor(255, 0, 0), 10));
    // The left part must stay free of red, which also rules out a needle left over from an earlier
    // value.
    QVERIFY(!anyPixel(image, QRect(0, 0, 90, 100), QColor(255, 0, 0), 10));
}

void tst_ScaleItems::meterDivisions_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<int>("divisions");

    // Longer numbers leave room for fewer labels: at the same size 100 gets ten divisions, 10000
    // eight and 1000000 four. Halving the size leaves two for the last.
    QTest::newRow("0..100") << QSize(400, 200) << 100.0 << 10;
    QTest::newRow("0..10000") << QSize(400, 200) << 10000.0 << 8;
    QTest::newRow("0..1000000") << QSize(400, 200) << 1000000.0 << 4;
    QTest::newRow("0..1000000 small") << QSize(200, 100) << 1000000.0 << 2;
}

void tst_ScaleItems::meterDivisions()
{
    QFETCH(QSize, size);
    QFETCH(double, maximum);
    QFETCH(int, divisions);

    Meter meter;
    meter.setGeometry(QRectF(QPointF(0, 0), size));
    meter.setMaximum(maximum);
    render(meter, size);
    QCOMPARE(meter.divisions(), divisions);
}

void tst_ScaleItems::meterFlashStepsRestore()
{
    Meter meter;
    meter.setPen(QPen(QColor(10, 20, 30), 3));
    meter.setNeedleColor(QColor(200, 0, 0));
    // A flash step exchanges the pen colour and the needle colour and keeps no copy of the
    // originals that the test could ask for, so it takes an even number of steps to get back.
    meter.swapFlashColors();
    QCOMPARE(meter.pen().color(), QColor(200, 0, 0));
    QCOMPARE(meter.needleColor(), QColor(10, 20, 30));
    meter.swapFlashColors();
    QCOMPARE(meter.pen().color(), QColor(10, 20, 30));
    QCOMPARE(meter.needleColor(), QColor(200, 0, 0));
}

void tst_ScaleItems::meterDialRenderedOnce()
{
    Meter meter;
    meter.setGeometry(QRectF(0, 0, 200, 100));
    for (int i = 0; i < 10; ++i) {
        meter.slot_tagIdChanged(i * 10, 0, 0);
        render(meter, QSize(200, 100));
    }
    // Ten values were painted with one dial picture, so the needle is not part of it. The text is,
    // as the second render after setText shows.
    QCOMPARE(meter.dialRenders(), 1);
    meter.setText(QStringLiteral("rpm"));
    render(meter, QSize(200, 100));
    QCOMPARE(meter.dialRenders(), 2);
}

void tst_ScaleItems::sliderPressSetsTheValue_data()
{
    QTest::addColumn<double>("fraction");   // of the way up from the minimum end
    QTest::addColumn<double>("value");

    QTest::newRow("top end") << 1.0 << 100.0;
    QTest::newRow("bottom end") << 0.0 << 0.0;
    QTest::newRow("a quarter up") << 0.25 << 25.0;
    QTest::newRow("past the top") << 1.03 << 100.0;
    QTest::newRow("below the bottom") << -0.03 << 0.0;
}

void tst_ScaleItems::sliderPressSetsTheValue()
{
    QFETCH(double, fraction);
    QFETCH(double, value);

    QGraphicsScene scene(0, 0, 400, 400);
    auto *slider = new Slider;
    scene.addItem(slider);
    slider->setGeometry(QRectF(0, 0, 80, 300));
    slider->setTickPosition(Slider::TicksLeft);
    // The offset of 50 makes scene and item coordinates differ, so a press read in the wrong ones
    // would give a wrong value.
    slider->setPos(0, 50);
    // 60 is none of the expected results, so the press has to change the value in each row. The
    // spy comes after it and sees only what the mouse does.
    slider->setValue(60);
    QSignalSpy changed(slider, &Slider::change);
    // pixelMin is where the minimum lies and pixelMax where the maximum does. With ends at 280 and
    // 20, say, a quarter up is 280 - 65 = 215 in the item and 265 in the scene.
    const double y = 50 + slider->pixelMin() + fraction * (slider->pixelMax() - slider->pixelMin());
    sendMouse(scene, QEvent::GraphicsSceneMousePress, QPointF(40, y));
    sendMouse(scene, QEvent::GraphicsSceneMouseRelease, QPointF(40, y));
    QCOMPARE(slider->value(), value);
    // The position runs the other way from the value over the range 0 to 100: a value of 25 stands
    // at 75.
    QCOMPARE(slider->position(), 100 - value);
    QCOMPARE(changed.count(), 1);
    render(*slider, QSize(80, 300));
}

void tst_ScaleItems::sliderRangeRecentres()
{
    Slider slider;
    slider.setMinValue(150);
    QCOMPARE(slider.minValue(), 150.0);
    QCOMPARE(slider.maxValue(), 151.0);
    // The old value of 50 lies outside the new range of 150 to 151, so the slider goes to its
    // middle, which is position 50.
    QCOMPARE(slider.value(), 150.5);
    QCOMPARE(slider.position(), 50.0);

    // Range tags: a value that is no number changes nothing.
    slider.slot_maxValueTagIdChanged(QStringLiteral("#####"), 3, 7);
    QCOMPARE(slider.maxValue(), 151.0);
    slider.slot_maxValueTagIdChanged(100, 0, 7);
    QCOMPARE(slider.maxValue(), 151.0);   // at or below the minimum: minimum + 1
}

void tst_ScaleItems::sliderTooNarrowDrawsNothing()
{
    Slider slider;
    slider.setOrientation(Qt::Horizontal);
    slider.setTickPosition(Slider::TicksBelow);
    slider.setGeometry(QRectF(0, 0, 40, 60));
    // -1 stands for having no usable span. Code that divides by the distance between the two ends
    // has to check for it first.
    QCOMPARE(slider.pixelMin(), -1);
    QCOMPARE(slider.divisionCount(), 0);
    // The value text could itself leave dark pixels, and the probes below would take them for a
    // scale.
    slider.setCurrentValueShow(false);
    const QImage image = render(slider, QSize(40, 60));
    QVERIFY(!anyPixel(image, image.rect(), QColor(120, 120, 120), 30));   // no groove
    QVERIFY(!anyPixel(image, image.rect(), QColor(0, 0, 0), 60));         // no scale

    // Input then has no span to divide: nothing happens.
    QGraphicsScene scene(0, 0, 100, 100);
    scene.addItem(&slider);
    sendMouse(scene, QEvent::GraphicsSceneMousePress, QPointF(20, 30));
    QCOMPARE(slider.value(), 50.0);
    // A scene deletes the items it still holds, and this slider lives on the stack, so it must be
    // taken out before the scene goes.
    scene.removeItem(&slider);
}

void tst_ScaleItems::sliderRefusedPressMovesNothing()
{
    auto *users = new RefusingUsers;
    UserModel::installInstance(users);
    QGraphicsScene scene(0, 0, 400, 400);
    auto *slider = new Slider;
    scene.addItem(slider);
    slider->setGeometry(QRectF(0, 0, 80, 300));
    slider->setAuthorizationId(3);
    QSignalSpy changed(slider, &Slider::change);
    sendMouse(scene, QEvent::GraphicsSceneMousePress, QPointF(40, 100));
    sendMouse(scene, QEvent::GraphicsSceneMouseMove, QPointF(40, 20));
    sendMouse(scene, QEvent::GraphicsSceneMouseMove, QPointF(40, 250));
    sendMouse(scene, QEvent::GraphicsSceneMouseRelease, QPointF(40, 250));
    // The right is asked for on the press alone. After a refusal the moves and the release neither
    // ask again nor drag the handle.
    QCOMPARE(users->asked, 1);
    QCOMPARE(slider->value(), 50.0);
    QCOMPARE(changed.count(), 0);
    // The model is shared by the whole program, so leaving this one installed would refuse presses
    // in the tests that follow. The counter is read before this line, while the object is certain
    // to exist.
    UserModel::releaseInstance();
}

void tst_ScaleItems::sliderWithoutTagAsScroller()
{
    // The trend chart's time scroller: no tag, horizontal, silent setValue.
    QGraphicsScene scene(0, 0, 400, 100);
    auto *slider = new Slider;
    scene.addItem(slider);
    slider->setOrientation(Qt::Horizontal);
    slider->setGeometry(QRectF(0, 0, 200, 32));
    slider->setCurrentValueShow(false);
    QSignalSpy changed(slider, &Slider::change);
    slider->setValue(100.0);
    // The value 100 is at position 0 here too, so the mirrored position does not depend on the
    // orientation.
    QCOMPARE(slider->position(), 0.0);
    QCOMPARE(changed.count(), 0);

    const double x0 = slider->pixelMin();
    const double x1 = slider->pixelMax();
    sendMouse(scene, QEvent::GraphicsSceneMousePress, QPointF(x0 + (x1 - x0) / 2, 16));
    QCOMPARE(slider->value(), 50.0);
    // A move to the point already pressed gives the same value and must not signal again. The two
    // signals come from the press, 100 to 50, and the move to the start, 50 to 0.
    sendMouse(scene, QEvent::GraphicsSceneMouseMove, QPointF(x0 + (x1 - x0) / 2, 16));
    sendMouse(scene, QEvent::GraphicsSceneMouseMove, QPointF(x0, 16));
    QCOMPARE(slider->value(), 0.0);
    sendMouse(scene, QEvent::GraphicsSceneMouseRelease, QPointF(x0, 16));
    QCOMPARE(changed.count(), 2);   // once per move that changed the value
}

void tst_ScaleItems::tableGrid_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");

    QTest::newRow("default") << 8 << 6;
    QTest::newRow("no rows") << 0 << 3;
}

void tst_ScaleItems::tableGrid()
{
    QFETCH(int, rows);
    QFETCH(int, columns);

    Table table;
    // One pixel more than 160 by 120, so that the grid lines, the last ones included, fall on
    // whole pixels: eight parts of 160 are 20 each, with lines at 0, 20 and on to 160.
    table.setRect(QRectF(0, 0, 161, 121));
    table.setPen(QPen(Qt::black, 1));
    table.setFillStyle(0);
    table.setRowCount(rows);
    table.setColumnCount(columns);
    const QImage image = render(table, QSize(161, 121));

    // Count the dark columns along a row between two horizontal lines, and
    // the dark rows along a column between two vertical lines.
    int vertical = 0;
    // Counts a dark pixel only when its left neighbour is not dark, so a line two pixels wide
    // still counts once. Row 5 lies between the horizontal lines at 0 and 20, or 0 and 40 with
    // three columns.
    for (int x = 0; x < image.width(); ++x)
        vertical += image.pixelColor(x, 5).value() < 128 && (x == 0 || image.pixelColor(x - 1, 5).value() >= 128);
    int horizontal = 0;
    for (int y = 0; y < image.height(); ++y)
        horizontal += image.pixelColor(5, y).value() < 128 && (y == 0 || image.pixelColor(5, y - 1).value() >= 128);
    // The row count divides the width, so it sets the number of vertical lines, and the column
    // count sets the horizontal ones. With no rows the two sides of the frame remain.
    QCOMPARE(vertical, rows > 0 ? rows + 1 : 2);
    QCOMPARE(horizontal, columns + 1);
    QVERIFY(image.pixelColor(0, 60).value() < 128);      // the outer lines lie on the frame
    QVERIFY(image.pixelColor(160, 60).value() < 128);
}

void tst_ScaleItems::tableRendersOnlyOnItsTriggers()
{
    Table table;
    table.setRect(QRectF(0, 0, 100, 80));
    render(table, QSize(100, 80));
    table.setPen(QPen(Qt::red));
    table.setBackgroundColor(Qt::green);
    render(table, QSize(100, 80));
    // The new pen and background colour alone do not render the grid again, even with a paint
    // after them. A new size or column count does.
    QCOMPARE(table.renders(), 1);
    table.setRect(QRectF(0, 0, 120, 80));
    render(table, QSize(120, 80));
    QCOMPARE(table.renders(), 2);
    QCOMPARE(table.tablePixmap().size(), QSize(120, 80));
    table.setColumnCount(3);
    render(table, QSize(120, 80));
    QCOMPARE(table.renders(), 3);

    // Dragged past the scene's edge, it stays at the edge.
    QGraphicsScene scene(0, 0, 300, 200);
    scene.addItem(&table);
    table.setPos(250, 150);
    // The table is 120 by 80 in a scene of 300 by 200, so its origin can reach 300 - 120 = 180 and
    // 200 - 80 = 120 at most.
    QCOMPARE(table.pos(), QPointF(180, 120));
    // The table was made before the scene and outlives it, so it has to leave before the scene
    // deletes what it holds.
    scene.removeItem(&table);
}

// Supplies the main function and the application object that fonts and pixmaps need. The moc
// output is included after it because a class with Q_OBJECT defined in a source file needs it
// there.
QTEST_MAIN(tst_ScaleItems)
#include "tst_ScaleItems.moc"
