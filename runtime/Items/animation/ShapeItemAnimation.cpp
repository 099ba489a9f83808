/*
 * Turns tag values into changes of look on one graphics item: swapped colours for flashing,
 * colours from a table record, and shown or hidden state. Two classifiers map the item's type
 * number to a kind, and the flash and appearance code switch on it to choose palette, properties
 * or typed setters. Both paths share the flash flags, since a matching record or the limit signal
 * can start blinking as well. Flashing swaps colours in place, so it is stopped before steady
 * colours are written. The item's own colours are saved at the first application and return when
 * no record matches.
 */
#include "ShapeItemAnimation.h"

#include "AbstractShapeItem.h"
#include "Bar.h"
#include "HMIService.h"
#include "ItemType.h"
#include "Meter.h"
#include "ScreenScene.h"
#include "Slider.h"
#include "Table.h"

#include <QBrush>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QPalette>
#include <QPen>
#include <QTimeLine>
#include <QWidget>

#include <algorithm>

namespace {

enum class Kind { Widget, Shape, Slider, Bar, Meter, Line, Table, SelfBlinking, Other };

// Offsets count from QGraphicsItem::UserType, which is 65536, so offset 3 matches type 65539.
bool isUserType(int type, std::initializer_list<int> offsets)
{
    for (int offset : offsets) {
        if (type == QGraphicsItem::UserType + offset)
            return true;
    }
    return false;
}

// Picks how toggleFlash changes the look. The type numbers must agree with the class behind them,
// because the typed branches there still cast and do nothing when the cast fails.
Kind flashKind(const QGraphicsItem *item)
{
    const int type = item->type();
    if (type == QGraphicsProxyWidget::Type)
        return Kind::Widget;
    if (isUserType(type, { 3, 4, 5, 7, 12, 20, 21, 22, 24, 30, 33, 37, 47 }))
        return Kind::Shape;
    if (type == ItemType::user(ItemType::Slider))
        return Kind::Slider;
    if (type == ItemType::user(ItemType::Bar))
        return Kind::Bar;
    if (type == ItemType::user(ItemType::Meter))
        return Kind::Meter;
    if (type == ItemType::user(ItemType::Line))
        return Kind::Line;
    if (type == ItemType::user(ItemType::Table))
        return Kind::Table;
    if (ShapeItemAnimation::isSelfBlinkingItem(item))
        return Kind::SelfBlinking;
    return Kind::Other;
}

// Kept apart from flashKind because the two sets differ: offsets 12, 30, 33, 37 and 47 are flash
// shapes but are not listed here, while 9 is listed only here. There is no case for self-blinking
// items, so applyAppearance leaves their colours alone.
Kind appearanceKind(const QGraphicsItem *item)
{
    const int type = item->type();
    if (type == QGraphicsProxyWidget::Type)
        return Kind::Widget;
    if (isUserType(type, { 3, 4, 5, 7, 9, 20, 21, 22, 24 }))
        return Kind::Shape;
    if (type == ItemType::user(ItemType::Bar))
        return Kind::Bar;
    if (type == ItemType::user(ItemType::Line))
        return Kind::Line;
    return Kind::Other;
}

// Null for an item that is no proxy and for a proxy without a widget, so callers test the result.
QWidget *hostedWidget(QGraphicsItem *item)
{
    return item->type() == QGraphicsProxyWidget::Type ? static_cast<QGraphicsProxyWidget *>(item)->widget() : nullptr;
}

// Writes the three colour groups alike, so the colour stays the same when the window loses focus
// or the widget is disabled.
void setAllGroups(QPalette &palette, QPalette::ColorRole role, const QColor &color)
{
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled })
        palette.setBrush(group, role, QBrush(color));
}

QPen penOf(const QObject *object)
{
    return object->property("pen").value<QPen>();
}

// An object without the property gives an invalid colour, which applyAppearance uses as the sign
// to fall back to the brush.
QColor backgroundOf(const QObject *object)
{
    return object->property("backgroundColor").value<QColor>();
}

} // namespace

ShapeItemAnimation::ShapeItemAnimation(QObject *item)
    : QGraphicsItemAnimation(nullptr)
{
    // The item arrives as a QObject, so reaching its QGraphicsItem side needs a dynamic cast. If
    // that fails, no item is set and the methods here fall back on their null checks.
    if (auto *graphics = dynamic_cast<QGraphicsItem *>(item))
        setItem(graphics);
    // The signal is looked up first because a connect by name to an item without it would fail
    // with a runtime warning.
    if (item && item->metaObject()->indexOfSignal("limitFlash(bool)") >= 0)
        connect(item, SIGNAL(limitFlash(bool)), this, SLOT(slot_setLimitFlash(bool)));
}

ShapeItemAnimation::~ShapeItemAnimation()
{
    if (QTimeLine *line = timeLine()) {
        if (line->state() == QTimeLine::Running)
            line->stop();
    }
}

QObject *ShapeItemAnimation::itemObject() const
{
    QGraphicsItem *target = item();
    return target ? target->toGraphicsObject() : nullptr;
}

bool ShapeItemAnimation::isSceneVisible() const
{
    const QGraphicsItem *target = item();
    const QGraphicsScene *scene = target ? target->scene() : nullptr;
    // An item not yet in a scene counts as visible, so tag values that arrive before it is placed
    // are still applied.
    if (!scene)
        return true;
    // Every tag value asks: the screens' own class answers without a look-up by name.
    if (const auto *screen = qobject_cast<const ScreenScene *>(scene))
        return screen->isVisible();
    // Other scene classes may offer the state as a property; one without it counts as visible.
    const QVariant visible = scene->property("isVisible");
    return !visible.isValid() || visible.toBool();
}

bool ShapeItemAnimation::isSelfBlinkingItem(const QGraphicsItem *item)
{
    return item && isUserType(item->type(), { 6, 11, 38, 39, 40, 41, 42 });
}

bool ShapeItemAnimation::bitSet(qint64 value, int position)
{
    // Positions beyond the 32-bit value read its sign bit, as a sign
    // extension to any width would; no shift past the width.
    if (position < 0)
        return false;
    // The cast keeps the low 32 bits. Value 5 at position 2 gives 5 >> 2 = 1, so the bit is set;
    // value -1 at position 40 is read at position 31 and is set too.
    return (quint32(value) >> std::min(position, 31)) & 1u;
}

bool ShapeItemAnimation::conditionHolds(bool bitType, qint32 value, int bottom, int top, int bitPos)
{
    // Both range ends belong to the range: with 0 and 10, the values 0 and 10 hold and 11 does
    // not. A bottom above the top holds for no value.
    return bitType ? bitSet(value, bitPos) : (value >= bottom && value <= top);
}

// ---- flashing -------------------------------------------------------------------------------

void ShapeItemAnimation::setFlashing(bool on)
{
    // Stored before the call below, because switching off may run toggleFlash, whose self-blinking
    // branch reads m_flashing to decide between blinking and showing the item.
    m_flashing = on;
    setFlashActive(on);
}

void ShapeItemAnimation::setFlashActive(bool on)
{
    if (on) {
        // Starting only arms the flash. The present colours count as the normal look, and the
        // first swap comes with the next toggleFlash.
        m_flashPhase = false;
        m_flashActive = true;
        return;
    }
    m_flashActive = false;
    // The swapped look is on screen, and one more swap brings the normal one back, as no copy of
    // the colours is kept for flashing.
    if (m_flashPhase)
        toggleFlash();
    QGraphicsItem *target = item();
    // These items blink by hiding, so the flash must not end on the hidden half.
    if (target && isSelfBlinkingItem(target))
        target->setVisible(true);
}

bool ShapeItemAnimation::isFlashing() const
{
    const QGraphicsItem *target = item();
    if (!target || !isSceneVisible())
        return false;
    // A hidden item needs no flash steps, except a self-blinking one: being hidden is half of its
    // blink, and without further steps it would not come back.
    if (!target->isVisible() && !isSelfBlinkingItem(target))
        return false;
    return m_flashPhase || m_flashActive;
}

void ShapeItemAnimation::toggleFlash()
{
    QGraphicsItem *target = item();
    if (!target)
        return;
    // The phase flips even when the branch below changes nothing, so it counts steps and not
    // colour writes.
    m_flashPhase = !m_flashPhase;
    QObject *object = itemObject();
    switch (flashKind(target)) {
    case Kind::Widget:
        if (QWidget *widget = hostedWidget(target)) {
            QPalette palette = widget->palette();
            // Both colours are read before either is written; otherwise the second write would
            // copy the first.
            const QColor foreground = palette.color(widget->foregroundRole());
            const QColor background = palette.color(widget->backgroundRole());
            setAllGroups(palette, widget->backgroundRole(), foreground);
            setAllGroups(palette, widget->foregroundRole(), background);
            widget->setPalette(palette);
        }
        break;
    case Kind::Shape:
    case Kind::Line:
    case Kind::Table:
        if (object) {
            QPen pen = penOf(object);
            const QColor penColor = pen.color();
            const QColor background = backgroundOf(object);
            // With equal colours a swap would show nothing, so a shape skips the property writes.
            // Lines and tables go on.
            if (flashKind(target) == Kind::Shape && penColor == background)
                break;
            pen.setColor(background);
            object->setProperty("pen", pen);
            object->setProperty("backgroundColor", penColor);
            // The grid lives in a cached picture that colour writes leave as it was.
            if (auto *table = dynamic_cast<Table *>(target)) {
                // The picture is redrawn with the new colours before the repaint is requested.
                table->renderPixmap();
                table->update();
            }
        }
        break;
    case Kind::Slider:
        if (auto *slider = dynamic_cast<Slider *>(target))
            slider->refreshBrush();
        break;
    case Kind::Bar:
        if (auto *bar = dynamic_cast<Bar *>(target)) {
            const QColor barColour = bar->barColor();
            bar->setBarColor(bar->barBgColor());
            bar->setBarBgColor(barColour);
        }
        break;
    case Kind::Meter:
        if (auto *meter = dynamic_cast<Meter *>(target))
            meter->swapFlashColors();
        break;
    case Kind::SelfBlinking: {
        // An item without a QObject side counts as enabled, while an object lacking the property
        // reads as false. The visibility slot writes this property, which keeps blinking from
        // bringing back an item hidden by its tag.
        const bool enabled = !object || object->property("flashingEnabled").toBool();
        if (!enabled)
            break;
        // Tests m_flashing, not m_flashActive: a flash started only by a record or the limit
        // signal keeps the item shown instead of blinking it.
        if (m_flashing)
            target->setVisible(!target->isVisible());
        else if (!target->isVisible())
            target->setVisible(true);
        break;
    }
    case Kind::Other:
        break;
    }
}

void ShapeItemAnimation::slot_flashTagIdChanged(const QVariant &value, int, int)
{
    if (!isSceneVisible())
        return;
    bool ok = false;
    const int number = value.toInt(&ok);
    // Only 1 starts the flash and other numbers stop it; a value that is no number leaves it as it
    // was.
    if (ok)
        setFlashing(number == 1);
}

void ShapeItemAnimation::slot_setLimitFlash(bool on)
{
    // Runs before the check for an unchanged state, so a repeated signal still sets the flash.
    if (m_limitFlashing)
        setFlashActive(on);
    if (on == m_limitState)
        return;
    // Must be cleared before the replay below, since the appearance slot returns at once while the
    // limit holds. That slot also stores nothing during the limit, so the value replayed is the
    // last one it accepted earlier.
    m_limitState = on;
    if (!on && m_lastAppearanceValue.isValid())
        slot_appTagIdChanged(m_lastAppearanceValue, m_lastAppearanceState, 0);
}

// ---- appearance -----------------------------------------------------------------------------

void ShapeItemAnimation::decodeTable()
{
    m_appearanceBits.clear();
    m_appearanceTable = AppearanceRecord::decode(m_appData);
    // For tag type 1 the low field of a record is a bit number, gathered here for appearanceIndex.
    if (m_appTagType == 1) {
        for (const AppearanceRecord &record : qAsConst(m_appearanceTable))
            m_appearanceBits.append(record.low);
    }
}

int ShapeItemAnimation::maxAppearanceBit()
{
    // Worked out once and kept, so the tag id has to be set before the first value arrives.
    // Without a service the default of 31 is kept as well.
    if (m_maxAppearanceBit != -1)
        return m_maxAppearanceBit;
    HMIService *service = HMIService::getHMIService();
    const int type = service ? int(service->tagDataType(m_appTagId)) : -1;
    switch (type) {
    case 9: m_maxAppearanceBit = 0; break;
    case 1:
    case 2: m_maxAppearanceBit = 7; break;
    case 3:
    case 4: m_maxAppearanceBit = 15; break;
    case 15:
    case 16: m_maxAppearanceBit = 63; break;
    default: m_maxAppearanceBit = 31; break;
    }
    return m_maxAppearanceBit;
}

// The record the value selects; -1 for none; -2 when the value is no number.
int ShapeItemAnimation::appearanceIndex(const QVariant &value)
{
    bool ok = false;
    // Type 0 looks up the number itself, type 1 the one listed bit that is set, and type 2 the
    // state of a single bit as key 0 or 1.
    switch (m_appTagType) {
    case 0: {
        const qint32 key = value.toInt(&ok);
        return ok ? findAppearanceRecord(key) : -2;
    }
    case 1: {
        const qint64 number = value.toLongLong(&ok);
        if (!ok)
            return -2;
        const int highest = maxAppearanceBit();
        int key = -1;
        // With bits 0, 1 and 3 listed and a highest bit of 7, the value 8 gives key 3. The value 9
        // sets bits 0 and 3, so the search uses -1, as it does for 4, whose bit is not listed.
        for (int bit : qAsConst(m_appearanceBits)) {
            // The range test comes first and keeps the shift below the 64 bits of the number.
            if (bit < 0 || bit > highest || !((quint64(number) >> bit) & 1u))
                continue;
            if (key != -1)
                return findAppearanceRecord(-1);   // two bits: none of them
            key = bit;
        }
        return findAppearanceRecord(key);
    }
    case 2: {
        const qint32 number = value.toInt(&ok);
        return ok ? findAppearanceRecord(bitSet(number, m_appBitPos) ? 1 : 0) : -2;
    }
    default:
        return -1;
    }
}

void ShapeItemAnimation::slot_appTagIdChanged(const QVariant &value, int state, int)
{
    if (!isSceneVisible() || !m_appEnabled || m_limitState)
        return;
    // Decoded at the first accepted value, so the table data and tag type must be set by then;
    // later changes to them do not refresh a filled table.
    if (m_appearanceTable.isEmpty())
        decodeTable();
    // Kept for slot_setLimitFlash, which feeds the value in again when the limit ends.
    m_lastAppearanceValue = value;
    m_lastAppearanceState = state;
    const int index = appearanceIndex(value);
    if (index == -2)
        return;
    // These stand when no record matches, which returns the item to its own colours.
    QColor foreground = m_savedForeground;
    QColor background = m_savedBackground;
    bool blink = m_flashing;
    if (index >= 0) {
        const AppearanceRecord &record = m_appearanceTable.at(index);
        foreground = record.foreground;
        background = record.background;
        // A record decides on blinking only if the item is not flashing already and has no flash
        // tag of its own.
        if (!m_flashing && m_flashTagId == -1)
            blink = record.flash;
    }
    // The blinking record chosen again keeps its rhythm: applied anew, its
    // colours and phase would restart at every value, and a tag that changes
    // more often than the one-second step would never show the other look.
    if (blink && m_flashActive && index == m_appliedIndex)
        return;
    // Stopping comes before the new colours are applied: it may swap the old ones back, and done
    // later it would swap the new ones instead.
    if (!blink)
        setFlashActive(false);
    // Nothing has been saved, so no record has recoloured the item and there is nothing to
    // restore.
    if (index < 0 && !m_savedForeground.isValid() && !m_savedBackground.isValid())
        return;
    m_appliedIndex = index;
    applyAppearance(index, foreground, background);
    // Started after the colours are in place, so the blink begins from the new look.
    if (blink)
        setFlashActive(true);
}

// An invalid saved colour means not saved yet. The first call reads the item's own colours before
// overwriting them; later calls must not, as the item may then wear a record's colours.
void ShapeItemAnimation::applyAppearance(int index, const QColor &foreground, const QColor &background)
{
    QGraphicsItem *target = item();
    if (!target)
        return;
    QObject *object = itemObject();
    switch (appearanceKind(target)) {
    case Kind::Widget:
        if (QWidget *widget = hostedWidget(target)) {
            QPalette palette = widget->palette();
            if (!m_savedForeground.isValid())
                m_savedForeground = palette.color(widget->foregroundRole());
            if (!m_savedBackground.isValid())
                m_savedBackground = palette.color(widget->backgroundRole());
            setAllGroups(palette, widget->backgroundRole(), background);
            setAllGroups(palette, widget->foregroundRole(), foreground);
            widget->setPalette(palette);
        }
        break;
    case Kind::Shape:
        if (auto *shape = dynamic_cast<AbstractShapeItem *>(target)) {
            // The shape base's accessors are the properties' own: no look-up by name per value.
            QPen pen = shape->pen();
            QBrush brush = shape->brush();
            if (!m_savedForeground.isValid())
                m_savedForeground = pen.color();
            // The shape's background colour is preferred, and the brush colour serves when that
            // one is invalid.
            if (!m_savedBackground.isValid())
                m_savedBackground = shape->backgroundColor().isValid() ? shape->backgroundColor() : brush.color();
            // A record may leave a colour invalid, and the shape then keeps its own: a record with
            // only a valid foreground recolours the pen and restores the saved brush colour.
            pen.setColor(foreground.isValid() ? foreground : m_savedForeground);
            brush.setColor(background.isValid() ? background : m_savedBackground);
            shape->setAppearanceApplied(index != -1);
            shape->setPen(pen);
            shape->setBrush(brush);
        } else if (object) {
            // A shape outside the AbstractShapeItem family takes the same steps through its
            // properties.
            QPen pen = penOf(object);
            QBrush brush = object->property("brush").value<QBrush>();
            if (!m_savedForeground.isValid())
                m_savedForeground = pen.color();
            if (!m_savedBackground.isValid())
                m_savedBackground = backgroundOf(object).isValid() ? backgroundOf(object) : brush.color();
            pen.setColor(foreground.isValid() ? foreground : m_savedForeground);
            brush.setColor(background.isValid() ? background : m_savedBackground);
            object->setProperty("pen", pen);
            object->setProperty("brush", brush);
        }
        break;
    case Kind::Bar:
        if (auto *bar = dynamic_cast<Bar *>(target)) {
            if (!m_savedForeground.isValid())
                m_savedForeground = bar->barColor();
            if (!m_savedBackground.isValid())
                m_savedBackground = bar->barBgColor();
            bar->setBarColor(foreground);
            bar->setBarBgColor(background);
        }
        break;
    case Kind::Line:
        if (object) {
            QPen pen = penOf(object);
            if (!m_savedForeground.isValid())
                m_savedForeground = pen.color();
            if (!m_savedBackground.isValid())
                m_savedBackground = backgroundOf(object);
            pen.setColor(foreground);
            object->setProperty("pen", pen);
            object->setProperty("backgroundColor", background);
        }
        break;
    // Other kinds keep their colours, yet the caller can still start the blink that a record asks
    // for.
    default:
        break;
    }
}

// ---- visibility and movement settings ---------------------------------------------------------

void ShapeItemAnimation::slot_viTagIdChanged(const QVariant &value, int, int)
{
    // There is no scene check here, so an item on a hidden screen already has the right state when
    // the screen is shown.
    bool ok = false;
    const qint32 number = value.toInt(&ok);
    QGraphicsItem *target = item();
    if (!ok || !m_viEnabled || !target)
        return;
    const bool holds = conditionHolds(m_viTagType, number, m_viBottom, m_viTop, m_viBitPos);
    // With a range of 1 to 5 and m_viStatus true, 3 shows the item and 6 hides it; with m_viStatus
    // false the two are reversed.
    const bool visible = holds ? m_viStatus : !m_viStatus;
    target->setVisible(visible);
    // Without this, the next flash step could show an item that the tag has just hidden.
    if (isSelfBlinkingItem(target)) {
        if (QObject *object = itemObject())
            object->setProperty("flashingEnabled", visible);
    }
}
