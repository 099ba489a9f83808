/*
 * Runs a button's press from input to signals and draws the button through a hidden widget's
 * style. Mouse and Enter presses go through PressGate::pass() and, once granted, through
 * acceptPress(), which sets the state, starts the animation and emits the signals; releases and
 * focus loss meet in doRelease(). The repeat timer and the two animations are shared by all
 * buttons, so m_pressState decides which button a timeout concerns. Slots may delete the button,
 * so each emit that is followed by member access is guarded by a QPointer. Style sheets are mostly
 * applied late, at the next paint.
 */
#include "PushButtonItem.h"

#include "ButtonPressObjects.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "OperationRecordText.h"
#include "PictureLoader.h"
#include "PressGate.h"
#include "QSSButton.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGraphicsItemAnimation>
#include <QGraphicsItemGroup>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionGraphicsItem>
#include <QStyleOptionToolButton>
#include <QTimer>

#include <cmath>

namespace {

// With both intervals, a held button repeats about 300, 400 and 500 ms after the press.
constexpr int kFirstRepeatMs = 300;
constexpr int kRepeatMs = 100;
const QColor kDisabledFace(212, 208, 200);

// The objects every push button shares; freed by PushButtonItem::releaseSharedObjects.
ButtonPressObjects &shared()
{
    static ButtonPressObjects objects;
    return objects;
}

} // namespace

PushButtonItem::PushButtonItem(QGraphicsItem *parent)
    : AbstractItem(parent)
    , m_styleButton(std::make_unique<QSSButton>())
{
    m_styleButton->setCheckable(true);
    m_styleButton->ensurePolished();
    setBrush(QBrush(QColor(236, 233, 216), Qt::SolidPattern));
    setAcceptHoverEvents(true);
    setCursor(Qt::PointingHandCursor);
    setFlags(flags() | ItemIsSelectable | ItemIsFocusable);
    shared().placeholder();
    // Every button listens to the one shared timer, so each timeout reaches all of them and
    // slot_autoRepeat() must filter by press state.
    connect(sharedAutoRepeatTimer(), &QTimer::timeout, this, &PushButtonItem::slot_autoRepeat);
}

PushButtonItem::~PushButtonItem()
{
    // A press waiting in its hold delay ends now; the gate sees the item is gone.
    PressGate::cancel(m_holdLoop);
    shared().detach(this);
}

QTimer *PushButtonItem::sharedAutoRepeatTimer() { return shared().autoRepeatTimer(); }
QGraphicsItemAnimation *PushButtonItem::sharedPressAnimation() { return shared().pressAnimation(); }
QGraphicsItemAnimation *PushButtonItem::sharedReleaseAnimation() { return shared().releaseAnimation(); }

void PushButtonItem::releaseSharedObjects()
{
    shared().release();
}

// ---- properties ------------------------------------------------------------------------------

QSizeF PushButtonItem::iconSize() const
{
    const int w = geometrySize().width();
    const int h = geometrySize().height();
    const QFontMetricsF metrics(font());
    // The size follows from geometry, font and label style; the stored size plays no part. Beside
    // an icon, a width of 100 with a text of 60 and an "x" of 7 leaves 33; a text of 95 would
    // leave -2 and is raised to 10. With the text below, a height of 48 and a font height of 16
    // leave 28.
    switch (m_toolButtonStyle) {
    case Qt::ToolButtonTextBesideIcon: {
        int width = int((w - int(metrics.horizontalAdvance(text()))) - metrics.horizontalAdvance(QLatin1Char('x')));
        if (width < 10 && w > 10)
            width = 10;
        return QSizeF(width, h);
    }
    case Qt::ToolButtonTextUnderIcon:
        return QSizeF(w, h - (int(metrics.height()) + 4));
    case Qt::ToolButtonTextOnly:
        return QSizeF(0, 0);
    default:
        return QSizeF(w, h);
    }
}

void PushButtonItem::setIconSize(const QSizeF &size)
{
    if (size == m_storedIconSize)
        return;
    m_storedIconSize = size;
    updateIfVisible();
}

void PushButtonItem::setIcon(const QIcon &icon)
{
    m_icon = icon;
    updateIfVisible();
}

void PushButtonItem::setChecked(bool on)
{
    // A button that is not checkable ignores the call, so setCheckable(true) has to come before
    // it.
    if (!m_checkable)
        return;
    m_checked = on;
    updateIfVisible();
}

void PushButtonItem::setStyleSheet(const QString &sheet)
{
    m_styleSheet = sheet;
    // Keeps the first non-empty sheet; later sheets replace only m_styleSheet.
    if (m_originalStyleSheet.isEmpty())
        m_originalStyleSheet = sheet;
    // The hidden button gets the sheet at the next paint, in applyPendingStyleSheet().
    setStyleSheetDirty(true);
    updateIfVisible();
}

void PushButtonItem::setFillStyle(int style)
{
    // Fill style 0 hides the face only while the item has no sheet of its own; a sheet that is set
    // takes precedence. Unlike setStyleSheet(), this reaches the hidden button at once.
    m_styleButton->setStyleSheet(style == 0 && m_styleSheet.isEmpty() ? QStringLiteral("background:transparent")
                                                                      : m_styleSheet);
    AbstractItem::setFillStyle(style);
}

QStringList PushButtonItem::operationNames() const
{
    return { QStringLiteral("clicked") };
}

QIcon PushButtonItem::loadIcon(const PushButtonItem *item, const QString &name)
{
    if (name.isEmpty() || !item)
        return QIcon();
    // The picture is fitted to the icon size at the time of loading, so geometry, font, text and
    // label style should be set before.
    const QSizeF exact = item->iconSize();
    const QSize size(qRound(exact.width()), qRound(exact.height()));
    QPixmap picture = PictureLoader::load(name, size);
    if (picture.isNull())
        return QIcon();
    // Raster pictures come at their own size; buttons show them at the icon size as they are.
    if (!size.isEmpty() && picture.size() != size)
        picture = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return QIcon(picture);
}

bool PushButtonItem::withinTagLimits(int tagId, double value)
{
    HMIService *service = HMIService::getHMIService();
    if (!service)
        return true;
    // Both limits start as the value itself, so if tagLimit() leaves them untouched the value
    // passes.
    double upper = value;
    double lower = value;
    service->tagLimit(tagId, &upper, &lower);
    return lower <= value && value <= upper;
}

bool PushButtonItem::swallowPressOutsideLimits(QGraphicsSceneMouseEvent *event, int next)
{
    if (tagId() == -1 || withinTagLimits(tagId(), next))
        return false;
    // Accepting keeps the item the mouse grabber, so the release still arrives here; doRelease()
    // ignores it unless a press is under way.
    event->accept();
    return true;
}

// ---- presses ---------------------------------------------------------------------------------

void PushButtonItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    event->accept();
    // An earlier press is still waiting in its hold delay; a second one must not enter the gate.
    if (m_holdLoop)
        return;
    const PressGate::Steps steps { authorizationId(), m_confirm, m_delayInterval, "PushButtonItem", pressWriteTag() };
    const PressGate::Outcome outcome = PressGate::pass(this, steps, &m_holdLoop);
    // The item may be gone after either call, so m_confirm is read only when both succeeded.
    if (outcome != PressGate::Granted || !acceptPress())
        return;
    // The box took the finger's release: the press ends here, as a release would.
    if (m_confirm)
        doRelease();
}

void PushButtonItem::keyPressEvent(QKeyEvent *event)
{
    if (!ButtonPressObjects::isEnterKey(event)) {
        AbstractItem::keyPressEvent(event);
        return;
    }
    event->accept();
    // A key press skips the confirmation and the hold delay, whatever the item's settings; the
    // right is still passed to the gate.
    const PressGate::Steps steps { authorizationId(), false, 0, "PushButtonItem", pressWriteTag() };
    if (PressGate::pass(this, steps, &m_holdLoop) == PressGate::Granted)
        acceptPress();
}

bool PushButtonItem::acceptPress()
{
    QPointer<PushButtonItem> alive(this);
    m_pressState = Pressed;
    if (m_checkable) {
        QGraphicsItemGroup *owner = group();
        // In a group a Button acts like a radio button: the other push buttons are unchecked and
        // this one stays checked even when pressed again. The others emit no toggled().
        if (inherits("Button") && owner) {
            for (QGraphicsItem *child : owner->childItems()) {
                if (child == this || child->type() != ItemType::user(ItemType::PushButton))
                    continue;
                if (auto *other = qobject_cast<PushButtonItem *>(child->toGraphicsObject()))
                    other->setChecked(false);
            }
            setChecked(true);
        } else {
            m_checked = !m_checked;
        }
        // Emitted before pressed(), so slots of pressed() already see the new checked state.
        emit toggled(m_checked);
        if (!alive)
            return false;
    }
    if (inherits("GraphicSwitch") || inherits("Button"))
        AbstractItem::centerOrigin(this, this);
    startPressAnimation();
    emit pressed();
    if (!alive)
        return false;
    updateIfVisible();
    if (m_autoRepeat)
        sharedAutoRepeatTimer()->start(kFirstRepeatMs);
    return true;
}

void PushButtonItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    event->accept();
    doRelease();
}

void PushButtonItem::keyReleaseEvent(QKeyEvent *event)
{
    if (!ButtonPressObjects::isEnterKey(event)) {
        AbstractItem::keyReleaseEvent(event);
        return;
    }
    event->accept();
    doRelease();
}

void PushButtonItem::focusOutEvent(QFocusEvent *event)
{
    AbstractItem::focusOutEvent(event);
    // Losing the focus in mid-press ends the press, so the button does not stay down and repeating
    // stops.
    m_hovered = false;
    doRelease();
}

void PushButtonItem::doRelease()
{
    // Let go during the hold delay: the waiting press is cancelled before acceptPress() ran, so no
    // clicked() follows.
    if (m_delayInterval > 0 && m_holdLoop) {
        PressGate::cancel(m_holdLoop);
        return;
    }
    // Makes a second release harmless. After a confirmed press has released itself, a later mouse
    // release or focus loss finds Released and emits nothing.
    if (m_pressState != Pressed)
        return;
    QPointer<PushButtonItem> alive(this);
    // Stopped first: a slot of clicked() may delete this button.
    if (m_autoRepeat)
        sharedAutoRepeatTimer()->stop();
    startReleaseAnimation();
    // Set before the signals, so a slot that takes the focus away re-enters doRelease() and
    // returns at the check above.
    m_pressState = Released;
    emit clicked();
    if (!alive)
        return;
    emit released();
    if (!alive)
        return;
    updateIfVisible();
    if (m_recordOnRelease)
        recordOperation(QVariant(), QVariant());
}

void PushButtonItem::slot_autoRepeat()
{
    // Shortens the interval from the first delay to the repeat rate.
    sharedAutoRepeatTimer()->start(kRepeatMs);
    if (m_pressState != Pressed)
        return;
    QPointer<PushButtonItem> alive(this);
    // Imitates lifting and pressing again while m_pressState stays Pressed. The operation record
    // is not written here, only in doRelease().
    emit released();
    if (alive)
        emit clicked();
    if (alive)
        emit pressed();
}

void PushButtonItem::hoverEnterEvent(QGraphicsSceneHoverEvent *event)
{
    AbstractItem::hoverEnterEvent(event);
    m_hovered = true;
}

void PushButtonItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    AbstractItem::hoverLeaveEvent(event);
    m_hovered = false;
}

void PushButtonItem::startPressAnimation()
{
    // m_scaledUp keeps a button that is already enlarged from being enlarged again before its
    // release.
    if (!m_animated || m_scaledUp)
        return;
    m_scaledUp = true;
    shared().startPress(this);
}

void PushButtonItem::startReleaseAnimation()
{
    if (!m_animated)
        return;
    m_scaledUp = false;
    shared().startRelease(this);
}

void PushButtonItem::recordOperation(const QVariant &oldValue, const QVariant &newValue)
{
    if (!HMIMetaInfo::operationRecordEnabled() || !operationRecordEnabled())
        return;
    // The record tag suppresses the record only when it holds an integer 0; another type, or no
    // service, lets it through.
    if (operationRecordTagId() > 0) {
        HMIService *service = HMIService::getHMIService();
        const QVariant gate = service ? service->tagValue(operationRecordTagId()) : QVariant();
        if (gate.type() == QVariant::Int && gate.toInt() == 0)
            return;
    }
    const QString component = OperationRecordText::component(this, "PushButtonItem");
    // With 7 in data(0) the key is "7_clicked". translate() returns the key itself when there is
    // no translation, and then the general "clicked" text is used. In a translated text %1 becomes
    // the old value and %2 the new one.
    const QString key = QStringLiteral("%1_clicked").arg(data(0).toInt());
    QString action = QCoreApplication::translate("ScreenScene", key.toUtf8().constData());
    if (action.isEmpty() || action == key) {
        action = QCoreApplication::translate("QObject", "clicked");
    } else {
        action.replace(QLatin1String("%1"), oldValue.toString());
        action.replace(QLatin1String("%2"), newValue.toString());
    }
    OperationRecordText::send(component, action);
}

// ---- painting --------------------------------------------------------------------------------

void PushButtonItem::initStyleOption(QStyleOptionToolButton *option, const QStyleOptionGraphicsItem *itemOption) const
{
    option->state = QStyle::State_None;
    if (isEnabled())
        option->state |= QStyle::State_Enabled;
    if (m_hovered)
        option->state |= QStyle::State_MouseOver;
    if (hasFocus())
        option->state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
    if (itemOption) {
        option->palette = itemOption->palette;
        option->fontMetrics = itemOption->fontMetrics;
    } else {
        option->palette = QApplication::palette();
        option->fontMetrics = QApplication::fontMetrics();
    }
    option->rect = boundingRect().toRect();
    if (isEnabled()) {
        // The item's pen colours the text and its brush the face, over whatever palette came in.
        option->palette.setColor(QPalette::All, QPalette::ButtonText, pen().color());
        option->palette.setBrush(QPalette::All, QPalette::Button, brush());
    } else {
        option->palette.setColor(QPalette::All, QPalette::ButtonText, kDisabledFace.darker(200));
        option->palette.setBrush(QPalette::All, QPalette::Button, QBrush(kDisabledFace));
    }
    option->icon = m_icon;
    const QSizeF size = iconSize();
    option->iconSize = QSize(qRound(size.width()), qRound(size.height()));
    option->arrowType = Qt::NoArrow;
    // A checked button looks sunken even when nobody presses it; State_On tells the two cases
    // apart.
    const bool down = m_pressState == Pressed || m_checked;
    option->state |= down ? QStyle::State_Sunken : QStyle::State_Raised;
    if (m_checked)
        option->state |= QStyle::State_On;
    option->subControls = QStyle::SC_ToolButton;
    option->activeSubControls = down ? QStyle::SC_ToolButton : QStyle::SC_None;
    option->features = QStyleOptionToolButton::PopupDelay;
    option->toolButtonStyle = Qt::ToolButtonStyle(m_toolButtonStyle);
    // The label is drawn from a concrete style, so "follow" is resolved through the hidden
    // button's style first.
    if (m_toolButtonStyle == Qt::ToolButtonFollowStyle)
        option->toolButtonStyle =
            Qt::ToolButtonStyle(m_styleButton->style()->styleHint(QStyle::SH_ToolButtonStyle, nullptr, nullptr));
    option->pos = pos().toPoint();
    option->font = font();
}

void PushButtonItem::applyPendingStyleSheet()
{
    if (!styleSheetDirty())
        return;
    // Cleared first, and the sheet is set only if it differs, because setting one makes the
    // widget's style be worked out again.
    setStyleSheetDirty(false);
    const QString sheet = fillStyle() == 0 && m_styleSheet.isEmpty() ? QStringLiteral("background:transparent")
                                                                     : m_styleSheet;
    if (m_styleButton->styleSheet() != sheet)
        m_styleButton->setStyleSheet(sheet);
}

void PushButtonItem::paintButton(QPainter *painter, QStyleOptionToolButton &option)
{
    // Without an icon the label's kind follows the text the subclass put in.
    if (option.icon.isNull()) {
        if (!option.text.isEmpty())
            option.toolButtonStyle = Qt::ToolButtonTextOnly;
        else if (option.toolButtonStyle != Qt::ToolButtonTextOnly)
            option.toolButtonStyle = Qt::ToolButtonIconOnly;
    }
    painter->setFont(font());
    if (m_animated)
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
    applyPendingStyleSheet();
    QString label = option.text;
    // The style reads a single & as a shortcut mark, so "A&B" is passed as "A&&B" to show as
    // written.
    label.replace(QLatin1Char('&'), QLatin1String("&&"));
    const QIcon icon = option.icon;
    // Drawing the tool button control would draw a label too. Text and icon are taken out for the
    // face and put back for the label, which is drawn once, on top.
    option.text.clear();
    option.icon = QIcon();
    QStyle *style = m_styleButton->style();
    style->drawComplexControl(QStyle::CC_ToolButton, &option, painter, m_styleButton.get());
    option.text = label;
    option.icon = icon;
    style->drawControl(QStyle::CE_ToolButtonLabel, &option, painter, m_styleButton.get());
}

void PushButtonItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    QStyleOptionToolButton button;
    // The hidden button supplies the defaults and must come first; the virtual initStyleOption()
    // then overwrites state, rectangle, colours and icon with the item's own, including a
    // subclass's changes.
    button.initFrom(m_styleButton.get());
    initStyleOption(&button, option);
    paintButton(painter, button);
}
