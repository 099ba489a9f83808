/*
 * Watches the events of the widgets and scene items the filter is installed on and adds panel-wide
 * behaviour to them: hot keys, popup signals, a sign of user activity and the click beep.
 * eventFilter first asks swallowsEvent; an event stopped there triggers none of the rest, and any
 * other event goes on to its receiver after the helpers have seen it. Screens are identified by
 * looking up the shown scene in m_loadedScenes, where -1 means that the scene is not found.
 */
#include "MainWindow.h"

#include "AlarmView.h"
#include "EmbedScreenView.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "KeyObj.h"
#include "ScreenDialog.h"
#include "ScreenScene.h"
#include "ScreenView.h"
#include "UtilsHelper.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGraphicsProxyWidget>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QScrollBar>

namespace {

bool isEnterKey(int key)
{
    return key == Qt::Key_Enter || key == Qt::Key_Return;
}

bool isUserActivity(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove
        || type == QEvent::KeyPress || type == QEvent::Wheel;
}

// "Ctrl+A", "F1", "Enter": the form hot keys are stored in.
QString hotKeyText(const QKeyEvent *event)
{
    // Without this a digit on the keypad would be written as "Num+5" and would not match a stored
    // "5".
    const int modifiers = int(event->modifiers() & ~Qt::KeypadModifier);
    // Modifiers and key go in as two steps of a sequence, so Ctrl and A first read "Ctrl+, A".
    // Removing the space and the comma below leaves "Ctrl+A".
    const QKeySequence sequence = modifiers ? QKeySequence(modifiers, event->key()) : QKeySequence(event->key());
    QString text = sequence.toString(QKeySequence::PortableText);
    text.remove(QLatin1Char(' '));
    text = text.split(QLatin1Char(',')).join(QString());
    if (text == QLatin1String("Return"))
        text = QStringLiteral("Enter");
    return text;
}

} // namespace

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (swallowsEvent(watched, event))
        return true;
    const QEvent::Type type = event->type();
    // The result is not used: a key that triggered a hot key still reaches the widget.
    if (type == QEvent::KeyPress)
        triggerHotKey(watched, static_cast<QKeyEvent *>(event));
    else if (type == QEvent::Show || type == QEvent::Hide)
        notifyPopupShown(watched, type == QEvent::Show);
    if (isUserActivity(type)) {
        if (HMIService *service = HMIService::getHMIService())
            service->setNoUserOperationTimeStatus(true);
    }
    if (HMIMetaInfo::beepClickEnabled())
        beepForClick(watched, event);
    return false;
}

bool MainWindow::swallowsEvent(QObject *watched, QEvent *event) const
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        return isEnterKey(static_cast<QKeyEvent *>(event)->key());
    // Keeps the built-in menus of line edits and scroll bars from opening.
    case QEvent::ContextMenu:
        return qobject_cast<QLineEdit *>(watched) || qobject_cast<QScrollBar *>(watched);
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        // A USB reader types its data and ends it with Return: not an operator's key.
        if (key->key() == Qt::Key_Return && (!m_usbReaderTags.isEmpty() || !m_readerLogonFlags.isEmpty()))
            return true;
        // In a dialog the keypad's Enter would press the default button and Escape would close it.
        // The comparison is exact, so the same keys without the keypad modifier pass.
        if (qobject_cast<QDialog *>(watched) && key->modifiers() == Qt::KeypadModifier)
            return isEnterKey(key->key()) || key->key() == Qt::Key_Escape;
        return false;
    }
    default:
        return false;
    }
}

bool MainWindow::triggerHotKey(QObject *watched, QKeyEvent *event)
{
    if (!HMIMetaInfo::hasHotkey(HMIMetaInfo::deviceType()))
        return false;
    auto *dialog = qobject_cast<ScreenDialog *>(watched);
    if (watched != m_mainView && !dialog && !qobject_cast<EmbedScreenView *>(watched))
        return false;
    const QString text = hotKeyText(event);
    // An embedded view uses the scene of the main view, so its key presses are matched against the
    // hot keys of the main screen.
    QGraphicsScene *shown = dialog ? dialog->view()->scene() : m_mainView->scene();
    const int screenId = m_loadedScenes.key(qobject_cast<ScreenScene *>(shown), -1);
    KeyObj *global = nullptr;
    KeyObj *local = nullptr;
    // The loop runs to the end, so of several keys with the same text and screen the last one
    // wins. Screen id -1 marks a global key and is tested first, so a scene that was not found
    // cannot match a local one.
    for (KeyObj *key : qAsConst(m_keyRelays)) {
        if (key->keyText() != text)
            continue;
        if (key->screenId() == -1)
            global = key;
        else if (key->screenId() == screenId)
            local = key;
    }
    // The key of the screen goes before the global one. If it is not authorized, the global key
    // still gets its chance.
    if (local && local->isAuthorized()) {
        local->trigger();
        return true;
    }
    if (global && global->isAuthorized()) {
        global->trigger();
        return true;
    }
    return false;
}

void MainWindow::notifyPopupShown(QObject *watched, bool shown)
{
    auto *dialog = qobject_cast<ScreenDialog *>(watched);
    if (!dialog)
        return;
    const int id = m_loadedScenes.key(qobject_cast<ScreenScene *>(dialog->view()->scene()), -1);
    if (id == -1)
        return;
    const bool modal = dialog->windowModality() != Qt::NonModal;
    if (shown)
        emit popupAboutToShow(id, modal);
    else
        emit popupAboutToHide(id, modal);
}

void MainWindow::beepForClick(QObject *watched, QEvent *event) const
{
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget)
            return;
        // A click on the bare background of a screen or popup makes no sound. Views are listed
        // with their viewports because mouse events arrive at the viewport.
        QList<const QWidget *> quiet{ this, m_mainContainer, m_mainView, m_mainView->viewport(), m_popupDialog,
                                      m_popupDialog->view()->viewport() };
        const int currentId = m_loadedScenes.key(qobject_cast<ScreenScene *>(m_mainView->scene()), -1);
        for (const EmbedScreenView *view : m_embeddedViews.value(currentId))
            quiet << view << view->viewport();
        for (const ScreenDialog *dialog : m_popupDialogs)
            quiet << dialog << dialog->view()->viewport();
        // Has to come before the control test: the viewports of the screen views carry the same
        // object name that counts as a control there.
        if (quiet.contains(widget))
            return;
        const bool control = qobject_cast<QAbstractButton *>(widget) || qobject_cast<QAbstractSlider *>(widget)
            || qobject_cast<QAbstractSpinBox *>(widget) || qobject_cast<QComboBox *>(widget)
            || qobject_cast<QLineEdit *>(widget) || widget->objectName() == QLatin1String("qt_scrollarea_viewport");
        if (control && widget->isEnabled())
            UtilsHelper::Beep(false);
        return;
    }
    if (type == QEvent::GraphicsSceneMousePress || type == QEvent::GraphicsSceneMouseDoubleClick) {
        if (qobject_cast<AlarmView *>(watched) && !HMIMetaInfo::beepForAlarmViewEnabled())
            return;
        auto *object = qobject_cast<QGraphicsObject *>(watched);
        // A proxy is skipped because the widget inside it gets a mouse press of its own, handled
        // above; otherwise one click could beep twice.
        if (object && !qobject_cast<QGraphicsProxyWidget *>(object) && object->hasFocus())
            UtilsHelper::Beep(false);
    }
}
