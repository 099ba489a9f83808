#ifndef PULLRUNTIMETHREAD_H
#define PULLRUNTIMETHREAD_H

#include <QtCore/QMutex>
#include <QtCore/QThread>
#include <QtCore/QWaitCondition>

#include <atomic>

// Brings PanelRuntime back on request, in the background: while a restart is
// requested and the runtime does not run, it posts a restart event to the
// update server (which stops and starts the runtime in the GUI thread), waits
// for that start and a second more, at most four times; then it hides the
// loader dialog and clears the request. The runtime is asked about and the events go to the objects
// of the supervisor's registry.
class PullRuntimeThread : public QThread
{
    Q_OBJECT

public:
    static constexpr int kPollMs = 100;
    static constexpr int kAttemptGapMs = 1000;
    static constexpr int kMaxAttempts = 3;   // the fourth attempt is the last
    static constexpr int kStopWaitMs = 3000;
    // A restart event waits behind a stop and a start at worst.
    static constexpr int kHandleWaitMs = 45000;

    // Created on first use, without parent.
    static PullRuntimeThread *instance();
    // Stops, joins (bounded) and deletes the instance.
    static void setClean();

    void startPulling();
    // Clears the run flag, wakes the thread and waits at most `waitMs`.
    bool stopPulling(int waitMs = kStopWaitMs);

protected:
    void run() override;

private:
    PullRuntimeThread() = default;
    // Sleeps `ms` unless the thread is told to stop; false when told.
    bool pause(int ms);
    // Waits (bounded) until the loader made a start after `startsBefore`;
    // false when told to stop.
    bool waitForStart(int startsBefore);

    std::atomic<bool> m_run{ false };
    QMutex m_sleepMutex;
    QWaitCondition m_wake;
};

#endif
