#ifndef SCRIPTCALLGATE_H
#define SCRIPTCALLGATE_H

#include <QMutex>
#include <QWaitCondition>

#include <atomic>

// Counts the calls script threads make into the tag service. The main
// window closes it as its teardown starts and drains it before the service
// goes: a script thread that outlives its stop (a script still running)
// never finds the service deleted under a call it has begun, and a call it
// begins later is refused. Shared by the main window and its script threads
// (a thread kept past its stop keeps its gate).
//
// Entering and leaving take no lock (scripts pass the gate thousands of
// times a second); only a drain waits, and only a drain is woken.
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
    static constexpr unsigned kClosed = 0x80000000u;

    // The calls under way, with kClosed once closed.
    std::atomic<unsigned> m_state { 0 };
    std::atomic<int> m_draining { 0 };
    QMutex m_lock;
    QWaitCondition m_left;
};

#endif
