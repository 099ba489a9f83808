/*
 * Registers four event types with Qt on first use and posts plain events of them. The ids are
 * known only at run time, so they cannot be case labels.
 */
#include "SupervisorEvents.h"

#include <QtCore/QCoreApplication>

namespace {

struct Types
{
    QEvent::Type heartbeatTimeout = QEvent::Type(QEvent::registerEventType());
    QEvent::Type runtimeCrashed = QEvent::Type(QEvent::registerEventType());
    QEvent::Type plainRestart = QEvent::Type(QEvent::registerEventType());
    QEvent::Type cleaningRestart = QEvent::Type(QEvent::registerEventType());
};

const Types &types()
{
    // A function-local static is initialised once even when several threads arrive together, so
    // every caller gets the same ids.
    static const Types registered;
    return registered;
}

} // namespace

void SupervisorEvents::registerAll() { (void)types(); }
QEvent::Type SupervisorEvents::heartbeatTimeout() { return types().heartbeatTimeout; }
QEvent::Type SupervisorEvents::runtimeCrashed() { return types().runtimeCrashed; }
QEvent::Type SupervisorEvents::plainRestart() { return types().plainRestart; }
QEvent::Type SupervisorEvents::cleaningRestart() { return types().cleaningRestart; }

void SupervisorEvents::post(QObject *receiver, QEvent::Type type)
{
    // postEvent takes ownership, so the event must come from the heap.
    if (receiver)
        QCoreApplication::postEvent(receiver, new QEvent(type));
}
