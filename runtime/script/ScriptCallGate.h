#ifndef SCRIPTCALLGATE_H
#define SCRIPTCALLGATE_H

#include <QMutex>
#include <QWaitCondition>

// Counts the calls script threads make into the tag service. The main
// window closes it as its teardown starts and drains it before the service
// goes: a script thread that outlives its stop (a script still running)
// never finds the service deleted under a call it has begun, and a call it
// begins later is refused. Shared by the main window and its script threads
// (a thread kept past its stop keeps its gate).
class ScriptCallGate
{
public:
    // False once closed; else the call counts until leave().
    bool enter();
    void leave();

    void close();
    bool isClosed() const;
    // Waits up to `ms` for the calls under way to leave; false when some
    // still run.
    bool drain(int ms);

private:
    mutable QMutex m_lock;
    QWaitCondition m_left;
    int m_inFlight = 0;
    int m_draining = 0;
    bool m_closed = false;
};

#endif
