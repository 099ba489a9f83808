/*
 * A push button on a graphics scene that writes a bit or switches the screen. Mouse, Enter key and
 * loss of focus lead to doPress() and doRelease(), which call performWrite() with the phase: Set,
 * Reset and Invert write on release, the momentary modes on press and again from a timer. Signals
 * and the press gate can run code that deletes the button, hence the QPointer checks. The face
 * widget, the animations and the repeat timer are shared between buttons and freed by
 * releaseSharedObjects().
 */
#include "BitButton.h"

#include "ButtonPressObjects.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "ItemSupport.h"
#include "OperationRecordText.h"
#include "PressGate.h"
#include "QSSButton.h"
#include "StyleSheetColors.h"
#include "UserModel.h"
#include "WriteInfo.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QEventLoop>
#include <QGraphicsItemAnimation>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionGraphicsItem>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kAutoRepeatMs = 300;
const QColor kDisabledFace(212, 208, 200);

// The objects every bit and word button shares; freed by BitButton::releaseSharedObjects.
ButtonPressObjects &shared()
{
    static ButtonPressObjects objects;
    return objects;
}

// Handed out by reference so that releaseSharedObjects() can set the pointer back to null and
// sharedFace() can fill it again.
QSSButton *&sharedFaceSlot()
{
    static QSSButton *face = nullptr;
    return face;
}

// Made on first use, since a widget needs a running QApplication. It only lends its style and
// style sheet to paint() and is polished by hand because it is not shown.
QSSButton *sharedFace()
{
    QSSButton *&face = sharedFaceSlot();
    if (!face) {
        face = new QSSButton;
        face->ensurePolished();
    }
    return face;
}

// Any number but 0 counts as ON; a value that does not convert to a number gives 0 and so OFF.
bool toBitText(const QVariant &value)
{
    return value.toLongLong() != 0;
}

} // namespace

BitButton::BitButton(QGraphicsItem *parent)
    : BitIndicator(parent)
    , m_momentaryTimer(new QTimer(this))
{
    shared().placeholder();
    // Called for its side effect: the face is built now and not in the middle of the first paint.
    sharedFace();
    AbstractShapeItem::setBackgroundColor(QColor(236, 233, 216));
    setAcceptHoverEvents(true);
    setCursor(Qt::PointingHandCursor);
    // Without the focusable flag the item would get neither the Enter key nor focusOutEvent(),
    // which ends a press.
    setFlags(flags() | QGraphicsItem::ItemIsSelectable | QGraphicsItem::ItemIsFocusable);
    m_momentaryTimer->setSingleShot(true);
    connect(m_momentaryTimer, &QTimer::timeout, this, &BitButton::slot_MomentaryTime);
    // The timer is shared, so its tick reaches the buttons connected to it; slot_autoRepeat() lets
    // only a pressed one answer.
    connect(shared().autoRepeatTimer(), &QTimer::timeout, this, &BitButton::slot_autoRepeat);
    connect(this, &BitButton::pressed, this, &BitButton::change);
    connect(this, &BitButton::released, this, &BitButton::change);
}

BitButton::~BitButton()
{
    // A press waiting in its hold delay must not go on in a deleted button.
    PressGate::cancel(m_holdLoop);
    detachSharedAnimations();
    // The reverse write of a momentary press would otherwise leave the bit as the press set it.
    if (m_pending.tagId >= 0) {
        m_momentaryTimer->stop();
        writeAndRecord(m_pending.tagId, m_pending.newValue, m_pending.oldValue);
        m_pending.tagId = -1;
    }
}

void BitButton::detachSharedAnimations()
{
    shared().detach(this);
}

// Call it while the QApplication still exists, because the face is a QWidget. The null pointer
// makes a later sharedFace() build a new one.
void BitButton::releaseSharedObjects()
{
    shared().release();
    QSSButton *&face = sharedFaceSlot();
    delete face;
    face = nullptr;
}

QGraphicsItemAnimation *BitButton::sharedPressAnimation()
{
    return shared().pressAnimation();
}

void BitButton::setStyleSheet(const QString &sheet)
{
    m_styleSheet = sheet;
    // recolouredStyleSheet() compares only colours, so without this it would keep serving the old
    // sheet when the colours stay the same.
    m_recolouredSheet.clear();
    updateIfVisible();
}

QStringList BitButton::operationNames() const
{
    return { QStringLiteral("write") };
}

void BitButton::setWriteTagId(int id)
{
    AbstractItem::setWriteTagId(id);
}

// A negative result means there is no tag to write, and performWrite() then does nothing.
int BitButton::targetTag() const
{
    return m_readWriteSame ? tagId() : writeTagId();
}

// ---- states ------------------------------------------------------------------------------

void BitButton::slot_tagIdChanged(const QVariant &value, int, int)
{
    if (ItemSupport::sceneIsHidden(this))
        return;
    const int index = bitIndexOf(value);
    if (index < 0 || index >= states().size())
        return;
    // Sent before the new state is applied, so a receiver still finds the old index in
    // currentIndex().
    if (index != currentIndex())
        emit change();
    applyState(states().at(index));
    setCurrentIndex(index);
}

// ---- press and release ----------------------------------------------------------------------

bool BitButton::doPress()
{
    // A hold delay is already running for this button; a second press must not start another one.
    if (m_holdLoop)
        return false;
    // The gate's logon dialog, box and hold delay run event loops of their
    // own: a screen switch meanwhile may delete this button.
    const bool writes = isWordButton() || m_writeTagMode != ScreenSwitch;
    const PressGate::Steps steps { authorizationId(), m_confirm, m_delayInterval, "BitButton",
                                   writes ? targetTag() : -1 };
    if (PressGate::pass(this, steps, &m_holdLoop) != PressGate::Granted)
        return false;
    QPointer<BitButton> alive(this);
    m_pressed = true;
    m_releasing = false;
    if (AbstractItem::centerOrigin(this, this))
        updateStateLook();
    startPressAnimation();
    if (!isWordButton() && m_writeTagMode == ScreenSwitch) {
        // The receiver may change the screen at once and delete this button, so no member may be
        // touched before the check.
        emit setScreen(QString::number(m_activeScreenId));
        if (!alive)
            return false;
    }
    emit pressed();
    if (!alive)
        return false;
    updateIfVisible();
    if (m_autoRepeat)
        shared().autoRepeatTimer()->start(kAutoRepeatMs);
    // Word buttons do not write here; for them performWrite() is called from doRelease() only.
    if (!isWordButton() && m_writeTagMode != ScreenSwitch)
        performWrite(Phase::Press);
    // The box took the finger's release: the press ends here.
    if (m_confirm && alive)
        doRelease();
    return true;
}

void BitButton::doRelease()
{
    // Let go before the hold delay was over: the press is called off. doPress() has not got past
    // the gate, so nothing was written and there is no release to play.
    if (m_delayInterval >= 1 && m_holdLoop) {
        setEnabled(false);
        PressGate::cancel(m_holdLoop);
        setEnabled(true);
        return;
    }
    // focusOutEvent() calls this on each loss of focus, mostly without a press under way.
    if (!m_pressed)
        return;
    QPointer<BitButton> alive(this);
    startReleaseAnimation();
    // Cleared before the signals go out, so that a receiver which takes the focus away does not
    // run the release a second time.
    m_pressed = false;
    m_releasing = true;
    emit clicked();
    if (!alive)
        return;
    emit released();
    if (!alive)
        return;
    updateIfVisible();
    if (m_autoRepeat)
        shared().autoRepeatTimer()->stop();
    if (!isWordButton() && m_writeTagMode == ScreenSwitch)
        recordOperation(QStringLiteral("1"), 1, QString());
    else
        performWrite(Phase::Release);
    m_releasing = false;
}

// Repeats the three signals while the button is held; the tag writes stay with doPress() and
// doRelease(). A receiver may delete the button, so each signal is checked for.
void BitButton::slot_autoRepeat()
{
    if (!m_pressed)
        return;
    QPointer<BitButton> alive(this);
    emit pressed();
    if (alive)
        emit clicked();
    if (alive)
        emit released();
}

// ---- writes ---------------------------------------------------------------------------------

bool BitButton::writeBitValue(int tagId, const QVariant &value)
{
    // No service counts as a failed write.
    HMIService *service = HMIService::getHMIService();
    if (!service)
        return false;
    WriteInfo info;
    info.op = 101;
    info.priority = 2;
    info.wait = m_filterMsg;
    info.mustWrite = false;
    info.forceOnline = false;
    info.deviceOnly = false;
    info.checkLimit = true;
    info.storeWritten = true;
    return service->writeTagValue(tagId, value, info) != 0;
}

// Records only a write the service took. The caller passes the old value because it has to be read
// before the write.
bool BitButton::writeAndRecord(int tagId, const QVariant &value, const QVariant &oldValue)
{
    if (!writeBitValue(tagId, value))
        return false;
    HMIService *service = HMIService::getHMIService();
    recordOperation(oldValue, value, service ? service->tagNodeName(tagId) : QString());
    return true;
}

void BitButton::startMomentaryReverse(int tagId, const QVariant &value, const QVariant &oldValue, int minimumMs)
{
    // Keeps the bit set for at least m_miniTimePress: with 500 ms asked and 120 ms held, the
    // reverse write comes after 380 ms; held for 700 ms, the rest is negative and minimumMs
    // applies. Without a valid press time the full time is waited.
    const qint64 held = m_pending.pressTime.isValid() ? m_pending.pressTime.elapsed() : 0;
    // Disabled until slot_MomentaryTime(), so that no new press can overwrite the pending write.
    setEnabled(false);
    m_pending.tagId = tagId;
    m_pending.newValue = value;
    m_pending.oldValue = oldValue;
    m_momentaryTimer->start(int(std::max<qint64>(m_miniTimePress - held, minimumMs)));
}

void BitButton::performWrite(Phase phase)
{
    const int target = targetTag();
    HMIService *service = HMIService::getHMIService();
    if (target < 0 || !service)
        return;
    // Read before any write: Invert works from it, and the operation record shows it as the old
    // value.
    const QVariant old = service->tagValue(target);
    const bool press = phase == Phase::Press;
    bool written = true;
    switch (m_writeTagMode) {
    case Set:
        if (!press)
            written = writeAndRecord(target, 1, old);
        break;
    case Reset:
        if (!press)
            written = writeAndRecord(target, 0, old);
        break;
    case Invert:
        if (!press)
            written = writeAndRecord(target, old.toLongLong() == 0, old);
        // Tag value 0 gives 1; any other number, such as 5, gives 0.
        break;
    case MomentaryOn:
    case MomentaryOff: {
        const bool on = m_writeTagMode == MomentaryOn;
        if (press) {
            written = writeAndRecord(target, on ? 1 : 0, old);
            m_pending.pressTime.start();
        } else {
            // The release only plans the opposite value. MomentaryOn waits at least 10 ms even
            // when the press was long enough, MomentaryOff may write on the next turn of the event
            // loop.
            startMomentaryReverse(target, on ? 0 : 1, old, on ? 10 : 0);
        }
        break;
    }
    default:
        break;
    }
    if (!written)
        PressGate::writeFailed("BitButton");
}

void BitButton::slot_MomentaryTime()
{
    const int tagId = m_pending.tagId;
    const QVariant value = m_pending.newValue;
    const QVariant old = m_pending.oldValue;
    // Taken out of m_pending before the write, so that the destructor does not write the same
    // value again if the button goes meanwhile.
    m_pending.newValue.clear();
    m_pending.oldValue.clear();
    m_pending.tagId = -1;
    if (tagId >= 0)
        writeAndRecord(tagId, value, old);
    setEnabled(true);
}

void BitButton::recordOperation(const QVariant &oldValue, const QVariant &newValue, const QString &tagName)
{
    // Both the project-wide switch and the item's own must be on.
    if (!HMIMetaInfo::operationRecordEnabled() || !operationRecordEnabled())
        return;
    HMIService *service = HMIService::getHMIService();
    const bool screenSwitch = !isWordButton() && m_writeTagMode == ScreenSwitch;
    // A tag may mute the record: it does so only when it holds a number equal to 0. Text that is
    // no number leaves the record on, and screen switches do not ask the tag.
    if (!screenSwitch && operationRecordTagId() > 0 && service) {
        bool ok = false;
        const qint64 gate = service->tagValue(operationRecordTagId()).toLongLong(&ok);
        if (ok && gate == 0)
            return;
    }
    const QString component = OperationRecordText::component(this, "BitButton");
    QVariant oldShown = oldValue;
    QVariant newShown = newValue;
    // Word buttons keep their raw values; for a bit they become ON or OFF, so 0 to 1 reads as OFF
    // to ON.
    if (!isWordButton()) {
        oldShown = toBitText(oldValue) ? QStringLiteral("ON") : QStringLiteral("OFF");
        newShown = toBitText(newValue) ? QStringLiteral("ON") : QStringLiteral("OFF");
    }
    QString action = OperationRecordText::translatedWriteAction(this);
    if (action.isEmpty()) {
        if (oldShown.toString() != newShown.toString() && newShown.isValid())
            action = OperationRecordText::tagChange(tagName, oldShown.toString(), newShown.toString());
        else
            action = QCoreApplication::translate("QObject", "clicked");
    } else {
        // The item's own text may place the values: "Pump %1 to %2" becomes "Pump OFF to ON".
        action.replace(QLatin1String("%1"), oldShown.toString()).replace(QLatin1String("%2"), newShown.toString());
    }
    OperationRecordText::send(component, action);
}

// ---- events ---------------------------------------------------------------------------------

void BitButton::keyPressEvent(QKeyEvent *event)
{
    if (ButtonPressObjects::isEnterKey(event)) {
        QPointer<BitButton> alive(this);
        const bool took = doPress();
        // The press may have deleted the button; the event is accepted only for a press that went
        // through.
        if (took && alive)
            event->accept();
        return;
    }
    BitIndicator::keyPressEvent(event);
}

void BitButton::keyReleaseEvent(QKeyEvent *event)
{
    if (ButtonPressObjects::isEnterKey(event)) {
        event->accept();
        doRelease();
        return;
    }
    BitIndicator::keyReleaseEvent(event);
}

void BitButton::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // Accepting the press makes the scene send the matching release to this item.
    event->accept();
    doPress();
}

void BitButton::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    event->accept();
    // With a confirmation, doPress() has already done the release.
    if (!m_confirm)
        doRelease();
}

void BitButton::hoverEnterEvent(QGraphicsSceneHoverEvent *)
{
    m_hovered = true;
    updateIfVisible();
}

void BitButton::hoverLeaveEvent(QGraphicsSceneHoverEvent *)
{
    m_hovered = false;
    updateIfVisible();
}

void BitButton::focusOutEvent(QFocusEvent *event)
{
    BitIndicator::focusOutEvent(event);
    m_hovered = false;
    // The release may no longer arrive once the focus is gone, so a held press ends here and a
    // running hold delay is called off.
    doRelease();
}

// ---- animations ---------------------------------------------------------------------------

void BitButton::startPressAnimation()
{
    // m_animating stays set until the release, so a press is animated once.
    if (!m_animated || m_animating)
        return;
    m_animating = true;
    shared().startPress(this);
}

void BitButton::startReleaseAnimation()
{
    if (!m_animated)
        return;
    m_animating = false;
    shared().startRelease(this);
}

// ---- painting -------------------------------------------------------------------------------

const QString &BitButton::recolouredStyleSheet()
{
    if (m_styleSheet.isEmpty())
        return m_styleSheet;
    const QColor text = pen().color();
    const QColor background = backgroundColor();
    // Painting asks for this sheet each time, so it is rebuilt only when the text colour, the
    // background or the sheet itself has changed.
    if (m_recolouredSheet.isEmpty() || text != m_recolouredText || background != m_recolouredBackground) {
        m_recolouredSheet = StyleSheetColors::recolour(m_styleSheet, QStringLiteral("QSSButton"), text, background);
        m_recolouredText = text;
        m_recolouredBackground = background;
    }
    return m_recolouredSheet;
}

void BitButton::initStyleOption(QStyleOptionButton *option, const QStyleOptionGraphicsItem *itemOption) const
{
    option->state = QStyle::State_None;
    if (isEnabled())
        option->state |= QStyle::State_Enabled;
    if (m_hovered)
        option->state |= QStyle::State_MouseOver;
    if (hasFocus())
        option->state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
    option->state |= m_pressed ? QStyle::State_Sunken : QStyle::State_Raised;
    if (itemOption) {
        option->palette = itemOption->palette;
        option->fontMetrics = itemOption->fontMetrics;
    } else {
        option->palette = QApplication::palette();
        option->fontMetrics = QApplication::fontMetrics();
    }
    option->rect = boundingRect().toRect();
    option->features = QStyleOptionButton::None;
    if (isEnabled()) {
        option->palette.setColor(QPalette::All, QPalette::ButtonText, currentState().textColor);
        // Fill style 0 means no fill: the empty brush paints nothing.
        option->palette.setBrush(QPalette::All, QPalette::Button, fillStyle() == 0 ? QBrush() : brush());
    } else {
        // A disabled button ignores its state colours: the text is the grey face colour at half
        // its brightness.
        option->palette.setColor(QPalette::All, QPalette::ButtonText, kDisabledFace.darker(200));
        option->palette.setBrush(QPalette::All, QPalette::Button, QBrush(kDisabledFace));
    }
}

void BitButton::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    if (!isWordButton() && m_writeTagMode == ScreenSwitch) {
        HMIService *service = HMIService::getHMIService();
        // A screen switch has no tag to follow, so its state is worked out at each paint: 1 while
        // its target screen is the current page, otherwise 0.
        const bool shown = service && m_activeScreenId == service->getCurrentPageIdWithoutPupop();
        slot_statusChanged(shown ? 1 : 0);
    }
    painter->save();
    painter->setClipRect(option->exposedRect);
    QStyleOptionButton face;
    initStyleOption(&face, option);
    QString sheet = hasCustomBackground() ? recolouredStyleSheet() : m_styleSheet;
    // With neither fill nor sheet, the shared widget would still draw its normal face; the
    // transparent background prevents that.
    if (fillStyle() == 0 && m_styleSheet.isEmpty())
        sheet = QStringLiteral("background:transparent");
    QSSButton *button = sharedFace();
    // The face may still carry another button's sheet. Setting one makes Qt parse and polish
    // again, so equal sheets are left alone.
    if (button->styleSheet() != sheet)
        button->setStyleSheet(sheet);
    button->style()->drawControl(QStyle::CE_PushButton, &face, painter, button);
    // Drawn after the face, which would otherwise cover it.
    paintStateContent(painter, boundingRect());
    painter->restore();
}
