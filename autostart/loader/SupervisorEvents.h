#ifndef SUPERVISOREVENTS_H
#define SUPERVISOREVENTS_H

#include <QtCore/QEvent>

// The supervisor's own event types, posted to the update server from the
// watchdog and pull threads: registered once (registerAll() at program start,
// or at the first use).
class SupervisorEvents
{
public:
    SupervisorEvents() = delete;

    static void registerAll();
    static QEvent::Type heartbeatTimeout();
    static QEvent::Type runtimeCrashed();
    static QEvent::Type plainRestart();
    static QEvent::Type cleaningRestart();
};

#endif
