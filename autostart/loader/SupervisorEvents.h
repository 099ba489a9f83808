#ifndef SUPERVISOREVENTS_H
#define SUPERVISOREVENTS_H

#include <QtCore/QEvent>

class QObject;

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

    // Posts a plain event of `type` to `receiver` (nothing for none): the one
    // way the worker threads hand an event to the GUI thread, so that the
    // race check can name the hand-over, made inside Qt, in one place.
    static void post(QObject *receiver, QEvent::Type type);
};

#endif
