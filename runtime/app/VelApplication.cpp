/*
 * Counts down to an automatic log-off and ends the program with a disk sync and an optional reboot
 * or shutdown. setLogoutInterval() sets the count, a timer lowers it every 30 s, and notify()
 * refills it when a mouse or key event passes through.
 */
#include "VelApplication.h"

#include "CommandRunner.h"
#include "LogerFactory.h"
#include "RuntimeLogs.h"
#include "UtilsHelper.h"

#include <QTimer>

namespace {

std::atomic<bool> s_softKeyboardEnabled { true };

bool restartsLogoutCount(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return true;
    default:
        return false;
    }
}

} // namespace

VelApplication::VelApplication(int &argc, char **argv)
    : QApplication(argc, argv)
    , m_timer(new QTimer(this))
{
    connect(m_timer, &QTimer::timeout, this, &VelApplication::slot_logoutUnitTimeOut);
}

VelApplication::~VelApplication()
{
    // The record goes first, so the sync below takes it to the disk with the
    // rest: a sync on a busy disk can take seconds, and a power cut meanwhile
    // must not lose why the panel went down.
    if (m_reboot)
        LogerFactory::log(RuntimeLogs::kUserLogger, 1, "%s", "System Reboot");
    if (m_shutdown)
        LogerFactory::log(RuntimeLogs::kUserLogger, 1, "%s", "System Shutdown");
    UtilsHelper::sync();
    if (m_reboot)
        runCommand(QStringLiteral("reboot"), {});
    if (m_shutdown)
        runCommand(QStringLiteral("shutdown"), {});
}

void VelApplication::setLogoutInterval(int ms)
{
    m_logoutInterval = ms;
    m_remaining = ms;
    m_timerActive = ms >= 1;
    // A QTimer may only be started and stopped in its own thread, so the call is queued to it by
    // slot name. An interval below 1 stops the timer.
    QMetaObject::invokeMethod(this, m_timerActive ? "slot_startTimer" : "slot_stopTimer", Qt::QueuedConnection);
}

void VelApplication::slot_startTimer()
{
    if (!m_timer->isActive())
        m_timer->start(kLogoutTickMs);
}

void VelApplication::slot_stopTimer()
{
    m_timer->stop();
}

void VelApplication::slot_logoutUnitTimeOut()
{
    // Input refills the count but does not shift the ticks: with an interval of 60000, logoff()
    // comes 30 to 60 s after the last input.
    m_remaining -= kLogoutTickMs;
    if (m_remaining > 0)
        return;
    emit logoff();
    m_timer->stop();
}

void VelApplication::setSoftKeyboardEnabled(bool on)
{
    s_softKeyboardEnabled = on;
}

bool VelApplication::softKeyboardEnabled()
{
    return s_softKeyboardEnabled;
}

bool VelApplication::notify(QObject *receiver, QEvent *event)
{
    if (m_timerActive && restartsLogoutCount(event->type()))
        m_remaining = m_logoutInterval.load();
    // Returning true marks the request as handled, so the receiver never gets it.
    if (event->type() == QEvent::RequestSoftwareInputPanel && !s_softKeyboardEnabled)
        return true;
    return QApplication::notify(receiver, event);
}
