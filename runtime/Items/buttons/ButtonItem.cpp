#include "ButtonItem.h"

#include "ButtonPressObjects.h"
#include "QSSPushButton.h"

#include <QApplication>
#include <QCommonStyle>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QHash>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGraphicsItem>

namespace {

const QColor kDisabledFace(212, 208, 200);

QSSPushButton *&sharedFaceSlot()
{
    static QSSPushButton *face = nullptr;
    return face;
}

QSSPushButton *sharedFace()
{
    QSSPushButton *&face = sharedFaceSlot();
    if (!face) {
        face = new QSSPushButton;
        face->ensurePolished();
    }
    return face;
}

// The keys' palette from the scene's one and the key's colours. Keys mostly
// share their colours: the last one made is kept, so painting a screen of
// keys copies a palette instead of building one per key (and the bevels'
// cache sees one palette).
QPalette facePalette(const QPalette &base, const QColor &text, const QColor &face)
{
    static QPalette lastBase;
    static QPalette last;
    static QRgb lastText = 0;
    static QRgb lastFace = 0;
    static bool valid = false;
    if (valid && base.cacheKey() == lastBase.cacheKey() && text.rgba() == lastText && face.rgba() == lastFace)
        return last;
    QPalette palette = base;
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, kDisabledFace.darker(200));
    palette.setBrush(QPalette::Disabled, QPalette::Button, QBrush(kDisabledFace));
    palette.setColor(QPalette::Active, QPalette::ButtonText, text);
    palette.setColor(QPalette::Inactive, QPalette::ButtonText, text);
    palette.setColor(QPalette::Active, QPalette::Button, face);
    palette.setColor(QPalette::Inactive, QPalette::Button, face);
    lastBase = base;
    last = palette;
    lastText = text.rgba();
    lastFace = face.rgba();
    valid = true;
    return palette;
}

struct BevelKey
{
    const QStyle *style;
    qint64 palette;
    int width;
    int height;
    uint state;
    uint features;
    // The picture of a key without text, which then lies in the kept face
    // too (0: the label is drawn over the face).
    qint64 icon;
    int iconWidth;
    int iconHeight;
    bool operator==(const BevelKey &other) const
    {
        return style == other.style && palette == other.palette && width == other.width && height == other.height
            && state == other.state && features == other.features && icon == other.icon
            && iconWidth == other.iconWidth && iconHeight == other.iconHeight;
    }
};

uint qHash(const BevelKey &key, uint seed = 0)
{
    return ::qHash(key.palette, seed) ^ ::qHash(quintptr(key.style), seed) ^ uint(key.width << 16) ^ uint(key.height)
        ^ (key.state << 3) ^ key.features ^ ::qHash(key.icon, seed) ^ (uint(key.iconWidth) << 8) ^ uint(key.iconHeight);
}

// A key without text looks like every other key with its picture, size,
// state and colours: its label is kept with the bevel. A text's label is
// drawn each time (a screen's texts are too many to keep).
bool labelKept(const QStyleOptionButton &button)
{
    return button.text.isEmpty();
}

// The common style draws a push button's label and focus frame in its own
// rectangles, whatever a derived style says: the layers use the same.
QRect pushButtonRect(QStyle *style, QStyle::SubElement element, const QStyleOptionButton &button, QWidget *face)
{
    if (auto *common = qobject_cast<QCommonStyle *>(style))
        return common->QCommonStyle::subElementRect(element, &button, face);
    return style->subElementRect(element, &button, face);
}

// At most this many bevels are kept; a screen has a handful of key sizes.
constexpr int kMaxBevels = 256;

QHash<BevelKey, QPixmap> &bevelCache()
{
    static QHash<BevelKey, QPixmap> bevels;
    return bevels;
}

} // namespace

ButtonItem::ButtonItem(QGraphicsItem *parent)
    : AbstractShapeItem(parent)
{
    setUp();
}

ButtonItem::ButtonItem(int width, int height, QGraphicsItem *parent)
    : AbstractShapeItem(parent)
{
    setUp();
    m_width = width;
    m_height = height;
}

void ButtonItem::setUp()
{
    QSSPushButton *face = sharedFace();
    setBrush(face->palette().brush(QPalette::Current, QPalette::Button));
    setAcceptHoverEvents(true);
    setFlags(flags() | ItemIsSelectable | ItemIsFocusable);
    // The pointing hand is set on the first hover (showHandCursor): a cursor
    // of its own costs every key of a screen at its making, and most panels
    // are never pointed at.
}

void ButtonItem::showHandCursor()
{
    if (!hasCursor())
        setCursor(Qt::PointingHandCursor);
}

void ButtonItem::releaseSharedObjects()
{
    QSSPushButton *&face = sharedFaceSlot();
    delete face;
    face = nullptr;
    bevelCache().clear();
}

QSizeF ButtonItem::iconSize() const
{
    if (m_iconSize.width() < 0 || m_iconSize.height() < 0) {
        const int side = QApplication::style()->pixelMetric(QStyle::PM_ButtonIconSize);
        return QSizeF(side, side);
    }
    return m_iconSize;
}

void ButtonItem::setIconSize(const QSizeF &size)
{
    if (qFuzzyCompare(size.width(), m_iconSize.width()) && qFuzzyCompare(size.height(), m_iconSize.height()))
        return;
    m_iconSize = size;
    updateIfVisible();
}

void ButtonItem::setIcon(const QIcon &icon)
{
    m_icon = icon;
    updateIfVisible();
}

void ButtonItem::setChecked(bool on)
{
    if (!m_checkable)
        return;
    m_checked = on;
    updateIfVisible();
}

void ButtonItem::setText(const QString &text)
{
    m_text = text;
    updateIfVisible();
}

void ButtonItem::setSize(int width, int height)
{
    prepareGeometryChange();
    m_width = width;
    m_height = height;
    updateIfVisible();
}

QRectF ButtonItem::boundingRect() const
{
    return QRectF(-(m_width / 2), -(m_height / 2), m_width, m_height);
}

void ButtonItem::initStyleOption(QStyleOptionButton *option, const QStyleOptionGraphicsItem *itemOption) const
{
    option->state = QStyle::State_None;
    if (isEnabled())
        option->state |= QStyle::State_Enabled;
    if (m_hovered)
        option->state |= QStyle::State_MouseOver;
    if (hasFocus())
        option->state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
    if (itemOption) {
        option->palette = facePalette(itemOption->palette, pen().color(), brush().color());
        option->fontMetrics = itemOption->fontMetrics;
    } else {
        option->palette = facePalette(QApplication::palette(), pen().color(), brush().color());
        option->fontMetrics = QApplication::fontMetrics();
    }
    option->rect = boundingRect().toRect();
    option->features = QStyleOptionButton::None;
    option->state |= (m_checked || m_pressState == Pressed) ? QStyle::State_Sunken : QStyle::State_Raised;
    option->text = m_text;
    option->icon = m_icon;
    option->iconSize = m_iconSize.toSize();
}

void ButtonItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    QSSPushButton *face = sharedFace();
    QStyleOptionButton button;
    // What the face widget would give (initFrom) beyond what the key sets
    // itself: its palette and font would be replaced at once.
    button.direction = face->layoutDirection();
    button.styleObject = face;
    initStyleOption(&button, option);
    QStyle *style = face->style();
    // A scaled painter would blur a kept bevel.
    if (painter->transform().type() > QTransform::TxTranslate) {
        style->drawControl(QStyle::CE_PushButton, &button, painter, face);
        return;
    }
    // A push button's face in three layers, as the styles draw it: the bevel
    // (the same for every key of one size, state and colour, so drawn once
    // and kept; with the label of a key without text), the label, the focus
    // frame.
    painter->drawPixmap(button.rect.topLeft(), bevel(button, style, face));
    const QRect whole = button.rect;
    if (!labelKept(button)) {
        button.rect = pushButtonRect(style, QStyle::SE_PushButtonContents, button, face);
        style->drawControl(QStyle::CE_PushButtonLabel, &button, painter, face);
        button.rect = whole;
    }
    if (button.state & QStyle::State_HasFocus) {
        const QRect focusRect = pushButtonRect(style, QStyle::SE_PushButtonFocusRect, button, face);
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(button);
        focus.rect = focusRect;
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, face);
    }
}

QPixmap ButtonItem::bevel(const QStyleOptionButton &button, QStyle *style, QWidget *face)
{
    // Named by the palette's identity: keys share one (facePalette), and a
    // palette changed in any colour is another one.
    QHash<BevelKey, QPixmap> &bevels = bevelCache();
    const bool withLabel = labelKept(button);
    const BevelKey key { style,
                         button.palette.cacheKey(),
                         button.rect.width(),
                         button.rect.height(),
                         uint(button.state),
                         uint(button.features),
                         withLabel ? button.icon.cacheKey() : 0,
                         withLabel ? button.iconSize.width() : 0,
                         withLabel ? button.iconSize.height() : 0 };
    const auto found = bevels.constFind(key);
    if (found != bevels.constEnd())
        return *found;
    if (bevels.size() >= kMaxBevels)
        bevels.clear();
    QPixmap pixmap(button.rect.size());
    pixmap.fill(Qt::transparent);
    QStyleOptionButton bare = button;
    bare.rect.moveTo(0, 0);
    bare.text.clear();
    bare.icon = QIcon();
    QPainter painter(&pixmap);
    style->drawControl(QStyle::CE_PushButtonBevel, &bare, &painter, face);
    if (withLabel && !button.icon.isNull()) {
        QStyleOptionButton label = button;
        label.rect.moveTo(0, 0);
        label.rect = pushButtonRect(style, QStyle::SE_PushButtonContents, label, face);
        style->drawControl(QStyle::CE_PushButtonLabel, &label, &painter, face);
    }
    painter.end();
    bevels.insert(key, pixmap);
    return pixmap;
}

void ButtonItem::press()
{
    m_pressState = Pressed;
    if (m_checkable) {
        m_checked = !m_checked;
        emit toggled(m_checked);
    }
    emit pressed();
    updateIfVisible();
}

void ButtonItem::release()
{
    if (m_pressState == Pressed) {
        m_pressState = Released;
        emit clicked();
        emit released();
    }
    updateIfVisible();
}

void ButtonItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    event->accept();
    press();
}

void ButtonItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    event->accept();
    release();
}

void ButtonItem::keyPressEvent(QKeyEvent *event)
{
    if (ButtonPressObjects::isEnterKey(event))
        press();
    else
        AbstractShapeItem::keyPressEvent(event);
}

void ButtonItem::keyReleaseEvent(QKeyEvent *event)
{
    if (ButtonPressObjects::isEnterKey(event))
        release();
    else
        AbstractShapeItem::keyReleaseEvent(event);
}

void ButtonItem::focusInEvent(QFocusEvent *event)
{
    AbstractShapeItem::focusInEvent(event);
    updateIfVisible();
}

void ButtonItem::focusOutEvent(QFocusEvent *event)
{
    AbstractShapeItem::focusOutEvent(event);
    m_hovered = false;
    updateIfVisible();
}

void ButtonItem::hoverEnterEvent(QGraphicsSceneHoverEvent *)
{
    // The view looks for the item's cursor once the hover is handled.
    showHandCursor();
    m_hovered = true;
    updateIfVisible();
}

void ButtonItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *)
{
    m_hovered = false;
    updateIfVisible();
}
