#ifndef SCRIPTTHREAD_H
#define SCRIPTTHREAD_H

#include "ScriptRequest.h"

#include <QList>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <memory>

class ScriptCallGate;

class VelScriptEngine;

// The thread of one script engine: it runs the queued script requests one
// at a time, by priority then arrival, and looks at the engine's timers
// after each pass. An idle pass waits at most 20 ms, woken at once by a new
// request or by stop(). Calls queued to the engine run between passes.
class ScriptThread : public QThread
{
    Q_OBJECT

public:
    static constexpr int kMaxRequests = 64;
    static constexpr int kDuplicateCheckFrom = 48;
    static constexpr int kIdleWaitMs = 20;

    ScriptThread(VelScriptEngine *engine, int index, QObject *parent = nullptr);
    ~ScriptThread() override;

    VelScriptEngine *engine() const { return m_engine; }
    // The gate of the calls this thread's scripts make into the tag service;
    // null when none was given (the thread then calls unchecked).
    ScriptCallGate *callGate() const { return m_callGate.get(); }
    void setCallGate(std::shared_ptr<ScriptCallGate> gate) { m_callGate = std::move(gate); }
    int index() const { return m_index; }

    // Queues a run; false when it was dropped (queue full, or a like request
    // already waits in a long queue).
    bool addRequest(const QString &program, const QString &name, int priority);
    QList<ScriptRequest> pendingRequests() const;

    // run() ends after the pass under way; a script waiting in waitForStop()
    // returns at once.
    void stop();
    bool isStopping() const { return m_stop; }
    // Waits up to `ms` or until stop(); false when the thread is stopping.
    bool waitForStop(int ms);
    // For a thread kept past its stop: the engine is deleted by the thread
    // itself as run() ends, before the thread reports its end. False when
    // run() has ended already: the engine stays the caller's.
    bool deleteEngineAtEnd();

protected:
    void run() override;

private:
    bool takeRequest(ScriptRequest *request);

    VelScriptEngine *m_engine;   // not owned
    std::shared_ptr<ScriptCallGate> m_callGate;
    const int m_index;
    QList<ScriptRequest> m_requests;
    mutable QMutex m_lock;
    QWaitCondition m_wake;
    std::atomic<bool> m_stop { false };
    bool m_seeded = false;
    enum EngineOwner { CallerOwnsEngine, ThreadOwnsEngine, RunEnded };
    std::atomic<int> m_engineOwner { CallerOwnsEngine };
};

#endif
