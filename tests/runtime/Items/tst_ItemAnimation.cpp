/*
 * Drives the animation object of screen items without any tag service: settings go in as Qt
 * properties, tag values go straight into the slots, and the results are read from the item's
 * colours, visibility, enabled state or position. Fixture gives most cases a rectangle on a shown
 * screen, while the scale items and the timer item build their own scene. Blinking is stepped by
 * hand with toggleFlash() and the timer item is handed its clock times, so these cases need no
 * waiting. Real time matters in the timed path, which runs on a QTimeLine, and in the clock
 * thread.
 */
#include "AppearanceRecord.h"
#include "Bar.h"
#include "ClockThread.h"
#include "ItemType.h"
#include "Meter.h"
#include "RectItem.h"
#include "ScreenScene.h"
#include "ShapeItemAnimation.h"
#include "Slider.h"
#include "Table.h"
#include "TimerItem.h"
#include "WidgetItemAnimation.h"

#include <QDataStream>
#include <QGraphicsItemGroup>
#include <QGraphicsProxyWidget>
#include <QTimeLine>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

const QColor Own = Qt::black;        // the rectangle's pen
// None of the records below has a white background, so a white fill shows that the rectangle has
// its own look.
const QColor OwnFill = Qt::white;    // and its fill
const QColor Green = Qt::green;
const QColor Red = Qt::red;
const QColor Blue = Qt::blue;

// One record as the configuration tool lays it out: 31 bytes, big-endian,
// QColor as a Qt 4.8 stream writes it (spec byte, then alpha, red, green,
// blue and pad as 16-bit words).
QByteArray record(qint32 low, qint32 high, const QColor &foreground, const QColor &background, bool flash)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Two 4-byte bounds, two colours of 11 bytes and the flash byte make 8 + 22 + 1 = 31 bytes.
    out.setByteOrder(QDataStream::BigEndian);
    const auto color = [&out](const QColor &c) {
        // Multiplying by 257 spreads an 8-bit component over 16 bits, so 255 becomes 65535.
        // Written field by field, the bytes do not depend on the stream version of the Qt in use.
        out << qint8(1) << quint16(c.alpha() * 257) << quint16(c.red() * 257) << quint16(c.green() * 257)
            << quint16(c.blue() * 257) << quint16(0);
    };
    out << low << high;
    color(foreground);
    color(background);
    out << quint8(flash ? 1 : 0);
    return bytes;
}

// A rectangle on a shown screen with its animation.
struct Fixture
{
    ScreenScene scene;
    // Owned by the scene once it has been added.
    RectItem *rect = new RectItem;
    ShapeItemAnimation *animation = nullptr;

    explicit Fixture(bool widget = false)
    {
        scene.setSceneRect(0, 0, 800, 480);   // items keep inside it
        rect->setFillStyle(1);
        rect->setPen(QPen(Own));
        rect->setBackgroundColor(OwnFill);
        scene.addItem(rect);
        // The animation drops tag values while its screen is hidden, so the screen has to be shown
        // before any test sends one.
        scene.setIsVisible(true);
        // The widget variant adds enabling and is still held by the base pointer; enabling() casts
        // it back.
        animation = widget ? new WidgetItemAnimation(rect) : new ShapeItemAnimation(rect);
        rect->setAnimation(animation);
    }
    QColor pen() const { return rect->pen().color(); }
    QColor fill() const { return rect->backgroundColor(); }
    // With type 0 the value itself is looked up in the low..high ranges, with type 1 the number of
    // its single set bit, and with type 2 a 0 or 1 for the state of bit `bitPos`.
    void appearance(int type, const QByteArray &table, int bitPos = 0)
    {
        animation->setProperty("appEnabled", true);
        animation->setProperty("appTagType", type);
        animation->setProperty("appBitPos", bitPos);
        animation->setProperty("appData", table);
    }
};

} // namespace

// The animation object of screen items: appearance records, flashing,
// visibility and enabling; the timer item and the clock thread.
class tst_ItemAnimation : public QObject
{
    Q_OBJECT

private slots:
    void recordsDecode();
    void appearanceSelects_data();
    void appearanceSelects();
    void valueOutsideRestoresOwnColours();
    void limitViolationHoldsAppearance();
    void blinkingRecordKeepsItsRhythm();
    void flashTagStartsAndStops();
    void scaleItemsFlash_data();
    void scaleItemsFlash();
    void barTakesAppearance();
    void visibility_data();
    void visibility();
    void enabling();
    void movement_data();
    void movement();
    void timedPath();
    void timerItem_data();
    void timerItem();
    void timerItemPausesWhileHidden();
    void clockThreadEmitsFromItsThread();
};

void tst_ItemAnimation::recordsDecode()
{
    const QByteArray two = record(0, 10, Red, Blue, true) + record(11, 20, Green, Red, false);
    QCOMPARE(two.size(), 62);
    const QList<AppearanceRecord> records = AppearanceRecord::decode(two);
    QCOMPARE(records.size(), 2);
    QCOMPARE(records.at(0).foreground, Red);
    QCOMPARE(records.at(0).background, Blue);
    QVERIFY(records.at(0).flash);
    QCOMPARE(records.at(1).low, 11);
    QCOMPARE(AppearanceRecord::encode(records), two);
    // 15 lies in 11..20, the record at index 1; 21 is past the last range and gives -1.
    QCOMPARE(AppearanceRecord::find(records, 15), 1);
    QCOMPARE(AppearanceRecord::find(records, 21), -1);

    // A record cut inside its background: kept, the missing fields zero.
    const QList<AppearanceRecord> cut = AppearanceRecord::decode(two.left(31 + 25));
    // Of the second record 25 bytes are left: 8 for the bounds, 11 for the foreground and 6 of the
    // background's 11. The half colour is dropped, and the flash byte after it is gone.
    QCOMPARE(cut.size(), 2);
    QCOMPARE(cut.at(1).foreground, Green);
    QVERIFY(!cut.at(1).background.isValid());
    QVERIFY(!cut.at(1).flash);
}

void tst_ItemAnimation::appearanceSelects_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("bitPos");
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QColor>("pen");
    QTest::addColumn<QColor>("fill");

    const QByteArray ranges = record(0, 2499, Own, Green, false) + record(2500, 3000, Own, Red, true);
    QTest::newRow("range low") << 0 << 0 << ranges << QVariant(1000) << Own << Green;
    QTest::newRow("range high") << 0 << 0 << ranges << QVariant(2800) << Own << Red;
    QTest::newRow("range outside, none applied") << 0 << 0 << ranges << QVariant(5000) << Own << OwnFill;
    QTest::newRow("range no number") << 0 << 0 << ranges << QVariant("#####") << Own << OwnFill;
    // In a table for type 1 the bounds of a record are the bit number, so low and high are equal.
    const QByteArray bits = record(1, 1, Blue, Green, false) + record(4, 4, Red, Blue, false)
        + record(31, 31, Green, Blue, false);
    // 0x10 has bit 4 alone set, which selects the second record.
    QTest::newRow("set bit 4") << 1 << 0 << bits << QVariant(0x10) << Red << Blue;
    // As a 64-bit number, so that bit 31 is tested on a positive value and not on a sign.
    QTest::newRow("set bit 31") << 1 << 0 << bits << QVariant(qint64(0x80000000LL)) << Green << Blue;
    // 0x12 has bits 1 and 4 set. Both have a record, but with two bits set neither is chosen.
    QTest::newRow("two bits: own") << 1 << 0 << bits << QVariant(0x12) << Own << OwnFill;
    // 0x8 is bit 3, for which the table has no record.
    QTest::newRow("no bit: own") << 1 << 0 << bits << QVariant(0x8) << Own << OwnFill;
    // For type 2 the first record is the look of a clear bit, the second that of a set one.
    const QByteArray bit = record(0, 0, Blue, Blue, false) + record(1, 1, Red, Red, false);
    QTest::newRow("bit 3 clear") << 2 << 3 << bit << QVariant(0x7) << Blue << Blue;
    QTest::newRow("bit 3 set") << 2 << 3 << bit << QVariant(0x8) << Red << Red;
    QTest::newRow("bit 31 set") << 2 << 31 << bit << QVariant(int(0x80000000)) << Red << Red;
    // Positions past 31 read the sign of the 32-bit value, as if it were extended: set for -1,
    // clear for 0x7FFFFFFF. A negative position counts as clear even for -1, where every bit is
    // set.
    QTest::newRow("bit 40 of -1: the sign") << 2 << 40 << bit << QVariant(-1) << Red << Red;
    QTest::newRow("bit 40 of 0x7FFFFFFF: the sign") << 2 << 40 << bit << QVariant(0x7FFFFFFF) << Blue << Blue;
    QTest::newRow("negative bit: none") << 2 << -1 << bit << QVariant(-1) << Blue << Blue;
}

void tst_ItemAnimation::appearanceSelects()
{
    QFETCH(int, type);
    QFETCH(int, bitPos);
    QFETCH(QByteArray, table);
    QFETCH(QVariant, value);
    QFETCH(QColor, pen);
    QFETCH(QColor, fill);
    // A new fixture per row, so that the rows without a matching record show the untouched own
    // colours.
    Fixture f;
    f.appearance(type, table, bitPos);
    f.animation->slot_appTagIdChanged(value, 0, 0);
    QCOMPARE(f.pen(), pen);
    QCOMPARE(f.fill(), fill);
}

void tst_ItemAnimation::valueOutsideRestoresOwnColours()
{
    Fixture f;
    f.appearance(0, record(0, 2499, Blue, Green, false) + record(2500, 3000, Own, Red, true));
    f.animation->slot_appTagIdChanged(2800, 0, 0);
    QCOMPARE(f.fill(), Red);
    QVERIFY(f.animation->isFlashing());   // the record blinks
    // Leaves the record in its swapped phase, so the next check proves that the rectangle's stored
    // colours come back and not the pair on show.
    f.animation->toggleFlash();
    f.animation->slot_appTagIdChanged(9999, 0, 0);
    QCOMPARE(f.pen(), Own);
    QCOMPARE(f.fill(), OwnFill);
    QVERIFY(!f.animation->isFlashing());
    QVERIFY(!f.rect->isAppearanceApplied());

    f.scene.setIsVisible(false);   // values are dropped while the screen is hidden
    // 100 lies in the first range and would turn the fill green if it were not dropped.
    f.animation->slot_appTagIdChanged(100, 0, 0);
    QCOMPARE(f.fill(), OwnFill);
}

void tst_ItemAnimation::limitViolationHoldsAppearance()
{
    Fixture f;
    f.appearance(0, record(0, 10, Own, Green, false) + record(11, 20, Own, Blue, false));
    f.animation->slot_appTagIdChanged(5, 0, 0);
    f.animation->slot_setLimitFlash(true);
    // 15 would select the blue record.
    f.animation->slot_appTagIdChanged(15, 0, 0);   // dropped during the violation
    QCOMPARE(f.fill(), Green);
    // The value applied again is the 5 from before the violation. The dropped 15 was not
    // remembered, or the fill would now be blue.
    f.animation->slot_setLimitFlash(false);   // the remembered value applies again
    QCOMPARE(f.fill(), Green);
}

// Values that keep choosing the blinking record leave its phase alone; another record ends it.
void tst_ItemAnimation::blinkingRecordKeepsItsRhythm()
{
    Fixture f;
    f.appearance(0, record(0, 2499, Own, Green, false) + record(2500, 3000, Own, Red, true));
    // The record draws a black pen on red, so its other look has a red pen; the pen colour alone
    // tells the phase.
    f.animation->slot_appTagIdChanged(2600, 0, 0);
    QVERIFY(f.animation->isFlashing());
    f.animation->toggleFlash();
    QCOMPARE(f.pen(), Red);   // the other look
    // 2700 lies in the same range as 2600. Starting the blinking anew on each value would keep a
    // fast-changing tag from ever showing the second phase.
    f.animation->slot_appTagIdChanged(2700, 0, 0);
    QCOMPARE(f.pen(), Red);   // still the other look: the phase goes on
    f.animation->toggleFlash();
    QCOMPARE(f.pen(), Own);
    QCOMPARE(f.fill(), Red);
    // Enters the swapped phase again, so that the change of record has to end the blinking and
    // also set both colours right.
    f.animation->toggleFlash();
    f.animation->slot_appTagIdChanged(1000, 0, 0);
    QVERIFY(!f.animation->isFlashing());
    QCOMPARE(f.pen(), Own);
    QCOMPARE(f.fill(), Green);
}

void tst_ItemAnimation::flashTagStartsAndStops()
{
    Fixture f;
    f.animation->setProperty("flashTagId", 9);
    QVERIFY(!f.animation->isFlashing());
    // Both 2 and 0 stop the blinking. The second pass also shows that it can start again after a
    // stop.
    for (int stop : { 2, 0 }) {
        f.animation->slot_flashTagIdChanged(1, 0, 9);
        QVERIFY(f.animation->isFlashing());
        f.animation->toggleFlash();
        QCOMPARE(f.pen(), OwnFill);   // colours swapped
        QCOMPARE(f.fill(), Own);
        f.animation->slot_flashTagIdChanged(stop, 0, 9);
        QVERIFY(!f.animation->isFlashing());
        QCOMPARE(f.pen(), Own);   // normal look back at once
        QCOMPARE(f.fill(), OwnFill);
    }
    // Started once more, because only a blinking item can show that hiding the screen ends it.
    f.animation->slot_flashTagIdChanged(1, 0, 9);
    f.scene.setIsVisible(false);
    QVERIFY(!f.animation->isFlashing());   // a hidden screen does not blink
}

void tst_ItemAnimation::scaleItemsFlash_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("bar: bar and background change places") << int(ItemType::Bar);
    QTest::newRow("meter: pen and needle change places") << int(ItemType::Meter);
    QTest::newRow("table: pen and background change places, grid redrawn") << int(ItemType::Table);
    QTest::newRow("slider: brush refreshed, scale redrawn") << int(ItemType::Slider);
}

// The scale items blink through their own steps; two steps give the normal look back.
void tst_ItemAnimation::scaleItemsFlash()
{
    QFETCH(int, type);
    ScreenScene scene;
    scene.setSceneRect(0, 0, 800, 480);
    scene.setIsVisible(true);
    QGraphicsObject *item = nullptr;
    // The two colours the step swaps.
    std::function<QPair<QColor, QColor>()> look;
    // Both stay null except for their own type, and the checks below use them to tell the cases
    // apart.
    Table *table = nullptr;
    Slider *slider = nullptr;
    switch (type) {
    case ItemType::Bar: {
        auto *bar = new Bar;
        bar->setGeometry(QRectF(0, 0, 60, 120));
        bar->setBarColor(Red);
        bar->setBarBgColor(Blue);
        look = [bar] { return qMakePair(bar->barColor(), bar->barBgColor()); };
        item = bar;
        break;
    }
    case ItemType::Meter: {
        auto *meter = new Meter;
        meter->setGeometry(QRectF(0, 0, 200, 100));
        meter->setPen(QPen(Red));
        meter->setNeedleColor(Blue);
        look = [meter] { return qMakePair(meter->pen().color(), meter->needleColor()); };
        item = meter;
        break;
    }
    case ItemType::Table: {
        table = new Table;
        table->setRect(QRectF(0, 0, 80, 60));
        table->setPen(QPen(Red));
        table->setBackgroundColor(Blue);
        look = [table] { return qMakePair(table->pen().color(), table->backgroundColor()); };
        item = table;
        break;
    }
    default:
        slider = new Slider;
        slider->setGeometry(QRectF(0, 0, 50, 120));
        item = slider;
        break;
    }
    scene.addItem(item);
    auto *animation = new ShapeItemAnimation(item);
    dynamic_cast<AnimationItem *>(item)->setAnimation(animation);
    QImage image(200, 200, QImage::Format_ARGB32);
    QPainter painter(&image);
    scene.render(&painter);   // caches the table's grid
    // Counted after the first drawing, so that the one extra render expected later can come only
    // from the flash step.
    const int renders = table ? table->renders() : 0;

    animation->setFlashing(true);
    QVERIFY(animation->isFlashing());
    animation->toggleFlash();
    if (slider) {
        // Its brush follows its background: the step refreshes the brush and draws the scale again.
        const int scaleRenders = slider->scaleRenders();
        // The count was taken after the step and before this drawing: the step marks the scale as
        // out of date, and the drawing then renders it.
        scene.render(&painter);
        QCOMPARE(slider->scaleRenders(), scaleRenders + 1);
        // The slider has no pair of colours to compare; `look` is empty for it, and calling an
        // empty std::function throws.
        return;
    }
    QCOMPARE(look(), qMakePair(Blue, Red));
    // Unlike the slider, the table has its grid drawn again within the step, before any new
    // drawing of the scene.
    if (table)
        QCOMPARE(table->renders(), renders + 1);
    animation->toggleFlash();
    QCOMPARE(look(), qMakePair(Red, Blue));
}

void tst_ItemAnimation::barTakesAppearance()
{
    ScreenScene scene;
    scene.setSceneRect(0, 0, 800, 480);
    scene.setIsVisible(true);
    auto *bar = new Bar;
    bar->setGeometry(QRectF(0, 0, 60, 120));
    bar->setBarColor(Blue);
    bar->setBarBgColor(Own);
    scene.addItem(bar);
    auto *animation = new ShapeItemAnimation(bar);
    bar->setAnimation(animation);
    animation->setProperty("appEnabled", true);
    // For a bar the record's foreground becomes the bar colour and its background the bar's
    // background colour.
    animation->setProperty("appData", record(0, 10, Green, Red, false));
    animation->slot_appTagIdChanged(5, 0, 0);
    QCOMPARE(bar->barColor(), Green);
    QCOMPARE(bar->barBgColor(), Red);
    animation->slot_appTagIdChanged(50, 0, 0);   // outside: the bar's own colours
    QCOMPARE(bar->barColor(), Blue);
    QCOMPARE(bar->barBgColor(), Own);
}

void tst_ItemAnimation::visibility_data()
{
    QTest::addColumn<bool>("bitType");
    QTest::addColumn<int>("bitPos");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("visible");

    // viStatus true: shown while the condition holds; range 8..8.
    QTest::newRow("8 shows") << false << 0 << 8 << true;
    QTest::newRow("7 hides") << false << 0 << 7 << false;
    // 8 is binary 1000, so bit 3 is set; 7 is 0111, so it is clear.
    QTest::newRow("bit 3 of 8 shows") << true << 3 << 8 << true;
    QTest::newRow("bit 3 of 7 hides") << true << 3 << 7 << false;
    QTest::newRow("bit 31 of the sign shows") << true << 31 << int(0x80000000) << true;
    // The same rule as for the appearance: positions past 31 read the sign, and a negative
    // position counts as a clear bit.
    QTest::newRow("bit 40 of -1 shows") << true << 40 << -1 << true;
    QTest::newRow("bit 40 of 0x7FFFFFFF hides") << true << 40 << 0x7FFFFFFF << false;
    QTest::newRow("bit -1 hides") << true << -1 << -1 << false;
}

void tst_ItemAnimation::visibility()
{
    QFETCH(bool, bitType);
    QFETCH(int, bitPos);
    QFETCH(int, value);
    QFETCH(bool, visible);
    Fixture f;
    f.animation->setProperty("viEnabled", true);
    f.animation->setProperty("viStatus", true);
    f.animation->setProperty("viTagType", bitType);
    f.animation->setProperty("viBitPos", bitPos);
    f.animation->setProperty("viBottom", 8);
    f.animation->setProperty("viTop", 8);
    // Starts from the opposite state, so that the slot has to change something for the row to
    // pass.
    f.rect->setVisible(!visible);
    f.animation->slot_viTagIdChanged(value, 0, 1);
    QCOMPARE(f.rect->isVisible(), visible);
}

void tst_ItemAnimation::enabling()
{
    Fixture f(true);
    f.animation->setProperty("widEnabled", true);
    f.animation->setProperty("widStatus", false);   // disabled while 1..5
    f.animation->setProperty("widBottom", 1);
    f.animation->setProperty("widTop", 5);
    // Valid because Fixture(true) made a WidgetItemAnimation.
    auto *widget = static_cast<WidgetItemAnimation *>(f.animation);
    // 3 lies within 1..5 and disables the item, 9 lies outside and enables it again. Text that is
    // no number must not disable it.
    widget->slot_widTagIdChanged(3, 0, 1);
    QVERIFY(!f.rect->isEnabled());
    widget->slot_widTagIdChanged(9, 0, 1);
    QVERIFY(f.rect->isEnabled());
    widget->slot_widTagIdChanged("x", 0, 1);
    QVERIFY(f.rect->isEnabled());
}

void tst_ItemAnimation::movement_data()
{
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<QStringList>("values");   // "slot=value", in order
    QTest::addColumn<bool>("grouped");
    QTest::addColumn<QPointF>("corner");       // of the item's scene bounds; (-1, -1): where it started

    const QPointF start(-1, -1);
    // The value's place between movBottom and movTop gives the place between the start and
    // movEndPos. Values outside are held at the ends: -5 stays at the start and 150 gives (200,
    // 100).
    const QVariantMap line{ { "movType", 0 }, { "movBottom", 0 }, { "movTop", 100 }, { "movEndPos", QPoint(200, 100) } };
    QTest::newRow("below the bottom: origin") << line << QStringList{ "mov=-5" } << false << start;
    QTest::newRow("above the top: the end") << line << QStringList{ "mov=150" } << false << QPointF(200, 100);
    QVariantMap flat = line;
    // Equal bounds leave no span to divide by.
    flat.insert("movTop", 0);
    QTest::newRow("equal bounds: no move") << flat << QStringList{ "mov=50" } << false << start;
    QTest::newRow("grouped: no move") << line << QStringList{ "mov=150" } << true << start;
    // With tagEnabled the tag gives the number of a polygon point, counted from 1: 2 is (200,
    // 100), 0 is the item's starting place, and 10 is held at the last of the four points.
    const QVariantMap path{ { "movType", 4 }, { "tagEnabled", true },
                            { "polygon", QVariant::fromValue(QPolygon(QVector<QPoint>{ QPoint(100, 100), QPoint(200, 100),
                                                                                      QPoint(200, 200), QPoint(100, 200) })) } };
    QTest::newRow("path by tag 2: second point") << path << QStringList{ "mov=2" } << false << QPointF(200, 100);
    // Moves away first; a lone 0 could not be told from an item that never moved.
    QTest::newRow("path by tag 0: start") << path << QStringList{ "mov=2", "mov=0" } << false << start;
    QTest::newRow("path by tag 10: last point") << path << QStringList{ "mov=10" } << false << QPointF(100, 200);
    const QVariantMap offsets{ { "movType", 3 } };
    // The offset is added to the start point: 100 + 10 across, and 50 down with no offset sent.
    QTest::newRow("offset 10 after start (100, 50)") << offsets << QStringList{ "startX=100", "startY=50", "offsetX=10" }
                                                     << false << QPointF(110, 50);
    const QVariantMap axes{ { "movType", 6 }, { "movXTop", 10 }, { "movYTop", 10 }, { "movEndPos", QPoint(200, 100) } };
    // Each axis has its own tag and range; with both at their top the item is at the end position.
    QTest::newRow("two axes") << axes << QStringList{ "movX=10", "movY=10" } << false << QPointF(200, 100);
}

void tst_ItemAnimation::movement()
{
    QFETCH(QVariantMap, settings);
    QFETCH(QStringList, values);
    QFETCH(bool, grouped);
    QFETCH(QPointF, corner);
    Fixture f;
    f.rect->setPos(10, 10);
    f.rect->setProperty("rect", QRectF(0, 0, 40, 20));
    if (grouped) {
        auto *group = new QGraphicsItemGroup;
        f.scene.addItem(group);
        group->addToGroup(f.rect);
    }
    // Measured in scene coordinates after the grouping, so it holds for a grouped item as well.
    const QPointF started = f.rect->sceneBoundingRect().topLeft();
    delete f.animation;   // made again so that it starts from the item's place
    f.animation = new ShapeItemAnimation(f.rect);
    f.rect->setAnimation(f.animation);
    // setProperty() returns false for a name the class does not declare, so a misspelt key in a
    // row fails here and is not quietly added as a dynamic property.
    for (auto it = settings.cbegin(); it != settings.cend(); ++it)
        QVERIFY(f.animation->setProperty(qPrintable(it.key()), it.value()));
    // "startX=100" is split at the equals sign into the slot to call and its number. The order
    // counts, as a row may depend on an earlier value.
    for (const QString &call : values) {
        const QString slot = call.section('=', 0, 0);
        const double value = call.section('=', 1).toDouble();
        if (slot == "mov")
            f.animation->slot_movTagIdChanged(value, 0, 1);
        else if (slot == "movX")
            f.animation->slot_movXTagIdChanged(value, 0, 1);
        else if (slot == "movY")
            f.animation->slot_movYTagIdChanged(value, 0, 1);
        else if (slot == "startX")
            f.animation->slot_startPointXTagIdChanged(value, 0, 1);
        else if (slot == "startY")
            f.animation->slot_startPointYTagIdChanged(value, 0, 1);
        else if (slot == "offsetX")
            f.animation->slot_offsetXTagIdChanged(value, 0, 1);
    }
    // (-1, -1) is a marker for "did not move" and not a position.
    const QPointF expected = corner == QPointF(-1, -1) ? started : corner;
    const QPointF shown = f.rect->sceneBoundingRect().topLeft();
    QVERIFY2(qAbs(shown.x() - expected.x()) < 1 && qAbs(shown.y() - expected.y()) < 1,
             qPrintable(QStringLiteral("at (%1, %2)").arg(shown.x()).arg(shown.y())));
}

void tst_ItemAnimation::timedPath()
{
    Fixture f;
    f.animation->setProperty("movType", 4);
    f.animation->setProperty("polygon", QVariant::fromValue(QPolygon(QVector<QPoint>{ QPoint(100, 100) })));
    f.animation->setProperty("tagEnabled", false);
    QVERIFY(!f.animation->timeLine());   // one point: no path to run

    f.animation->setProperty("polygon", QVariant::fromValue(QPolygon(QVector<QPoint>{ QPoint(0, 0), QPoint(400, 0) })));
    f.animation->setProperty("duration", 2);
    // With a time tag set, startPathMovement() prepares the line but leaves the running to that
    // tag: 1 runs it, 0 pauses it.
    f.animation->setProperty("timeTagId", 5);
    f.animation->startPathMovement();
    QTimeLine *line = f.animation->timeLine();
    QVERIFY(line);
    QCOMPARE(line->state(), QTimeLine::NotRunning);   // waits for the time tag
    f.animation->slot_timeTagIdChanged(1, 0, 5);
    QCOMPARE(line->state(), QTimeLine::Running);
    QTest::qWait(300);
    f.animation->slot_timeTagIdChanged(0, 0, 5);
    QCOMPARE(line->state(), QTimeLine::Paused);
    const int paused = line->currentTime();
    QTest::qWait(300);
    QCOMPARE(line->currentTime(), paused);
    f.animation->slot_timeTagIdChanged(1, 0, 5);
    QCOMPARE(line->state(), QTimeLine::Running);
    QTest::qWait(100);
    // The lower limit rules out a restart, which would stand at about 100 ms after this wait,
    // while the pause came at about 300. The 400 ms above leave room for a slow machine.
    QVERIFY(line->currentTime() >= paused && line->currentTime() < paused + 400);   // resumed where it paused
}

void tst_ItemAnimation::timerItem_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<bool>("singleShot");
    QTest::addColumn<QList<int>>("timeouts");   // tick times (ms after the start) with a timeout, up to 1200

    QTest::newRow("300") << 300 << false << QList<int>{ 300, 600, 900, 1200 };
    // Due times stay on multiples of the interval, and a timeout comes at the first tick at or
    // after one. 250 is met at 300, 500 at 500, 750 at 800 and 1000 at 1000, so a late tick does
    // not push the next one back.
    QTest::newRow("250: 300 then 200") << 250 << false << QList<int>{ 300, 500, 800, 1000 };
    QTest::newRow("single shot") << 300 << true << QList<int>{ 300 };
}

void tst_ItemAnimation::timerItem()
{
    QFETCH(int, interval);
    QFETCH(bool, singleShot);
    QFETCH(QList<int>, timeouts);
    ScreenScene scene;
    scene.setIsVisible(true);
    auto *timer = new TimerItem;
    scene.addItem(timer);
    timer->setInterval(interval);
    timer->setSingleShot(singleShot);
    // The item is told the time, so any fixed date will do and the test runs without waiting.
    const QDateTime start(QDate(2026, 1, 1), QTime(12, 0));
    QVERIFY(!timer->isTimeUp(start));   // stopped until the control tag holds 1
    timer->slot_tagIdChanged(1, 0, 0);
    QList<int> fired;
    // The call at 0 is the first one after the start; it begins the interval and does not fire.
    for (int at = 0; at <= 1200; at += 100) {
        if (timer->isTimeUp(start.addMSecs(at)))
            fired.append(at);
    }
    QCOMPARE(fired, timeouts);
    if (singleShot) {
        // Another 1 arms a single shot that has already fired. The interval begins with the next
        // call, at 1300, and so ends at 1600.
        timer->slot_tagIdChanged(1, 0, 0);   // re-armed
        QVERIFY(!timer->isTimeUp(start.addMSecs(1300)));
        QVERIFY(timer->isTimeUp(start.addMSecs(1600)));
    }
    timer->slot_tagIdChanged(2, 0, 0);   // 2 stops
    QVERIFY(!timer->isRunning());
    QVERIFY(!timer->isTimeUp(start.addMSecs(5000)));
}

void tst_ItemAnimation::timerItemPausesWhileHidden()
{
    ScreenScene scene;
    scene.setIsVisible(true);
    auto *timer = new TimerItem;
    scene.addItem(timer);
    // No interval is set in this case; the checks show the item's own default of 1000 ms.
    timer->slot_tagIdChanged(1, 0, 0);
    const QDateTime start(QDate(2026, 1, 1), QTime(12, 0));
    QVERIFY(!timer->isTimeUp(start));
    QVERIFY(timer->isTimeUp(start.addMSecs(1000)));
    scene.setIsVisible(false);
    int fired = 0;
    // Ten intervals pass while the screen is hidden, and none of them may fire.
    for (int at = 1100; at <= 11000; at += 100)
        fired += timer->isTimeUp(start.addMSecs(at)) ? 1 : 0;
    QCOMPARE(fired, 0);
    scene.setIsVisible(true);
    // The missed timeouts are not made up one by one: a single one comes on return, and the next
    // is due 1000 ms after it, at 12100.
    QVERIFY(timer->isTimeUp(start.addMSecs(11100)));   // one timeout on return
    QVERIFY(!timer->isTimeUp(start.addMSecs(11200)));   // then counted from there
    QVERIFY(timer->isTimeUp(start.addMSecs(12100)));
    // A clock set back restarts the interval.
    QVERIFY(!timer->isTimeUp(start.addMSecs(5000)));
    QVERIFY(!timer->isTimeUp(start.addMSecs(5900)));
    // Counted from the 5000 at which the clock went back. If the old due time were kept, the item
    // would be silent until the clock had caught up with it.
    QVERIFY(timer->isTimeUp(start.addMSecs(6000)));
}

void tst_ItemAnimation::clockThreadEmitsFromItsThread()
{
    ClockThread clock(20);
    QThread *emitter = nullptr;
    // A direct connection runs the lambda in the thread that emits. The default one would queue it
    // to this object's thread, and `emitter` would then name the test's thread whatever the clock
    // did.
    connect(&clock, &ClockThread::timeout, this, [&emitter] { emitter = QThread::currentThread(); },
            Qt::DirectConnection);
    QSignalSpy ticks(&clock, &ClockThread::timeout);
    clock.start();
    QTRY_VERIFY(ticks.count() >= 2);
    clock.quit();
    // The thread has to end before `clock` is destroyed, as destroying a running QThread aborts
    // the program. It also means that `emitter` is read when nobody writes it any more.
    QVERIFY(clock.wait(5000));
    // The current thread is the ClockThread object itself, so the signal comes from code running
    // inside it and not from a timer in the main thread.
    QCOMPARE(emitter, static_cast<QThread *>(&clock));
}

QTEST_MAIN(tst_ItemAnimation)
#include "tst_ItemAnimation.moc"
