#ifndef WATCHDOGTHREAD_H
#define WATCHDOGTHREAD_H

#include "WatchdogDevice.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QMutex>
#include <QtCore/QThread>
#include <QtCore/QWaitCondition>

#include <atomic>
#include <functional>

class QObject;

// Keeps the board's hardware watchdog fed and watches two independent signs
// of life of PanelRuntime: its clock in the shared segment keeps moving, and
// it answers the status remote call. When both stay gone it posts restart
// (or, for a runtime that keeps crashing, crash) events to `receiver`, the
// update server, which acts in the GUI thread: this thread never starts or
// stops the runtime itself, and only reads what the loader publishes.
class WatchDogThread : public QThread
{
    Q_OBJECT

public:
    // The status remote call, replaceable so that tests need no runtime.
    using AnswerProbe = std::function<bool()>;

    // `segmentId`: the supervisor's shared segment (attached read-only here,
    // only detached at the end: the supervisor owns it); negative for none.
    WatchDogThread(QObject *receiver, int segmentId, QObject *parent = nullptr);
    ~WatchDogThread() override;

    void setAnswerProbe(AnswerProbe probe) { m_answers = std::move(probe); }
    void setDevicePath(const QString &boardPath) { m_devicePath = boardPath; }
    // How long a runtime just started may show no sign of life before its
    // missing signs count (tests shorten it).
    void setStartGrace(int ms) { m_startGraceMs = ms; }

    // Also makes this the process's watchdog for an exit() the program did
    // not choose (see endAtProcessExit).
    void startWatching();
    // Wakes the thread from its sleep and waits for it to close the device.
    void stopWatching();

    // One check of both signs of life (called by the thread each round).
    void checkRuntimeHeartbeat();
    // Compares the seconds word with the last one seen; true when it moved.
    bool noteHeartbeatWord(quint16 word);

    int failureCount() const;
    // Half the time-out in force, seconds; 0 before the device is set up.
    int feedingPeriod() const { return m_period.load(); }

    static constexpr quint16 kNeverWritten = 100;
    static constexpr int kReleaseTimeoutSeconds = 1200;
    // As long as the loader itself waits for a start.
    static constexpr int kStartGraceMs = 30000;
    // How long an exit() waits for the thread: a status call under way ends
    // within its own time-out.
    static constexpr int kExitWaitMs = 10000;

protected:
    void run() override;

private:
    // Run by exit() (a library ending the process, as Qt does when its display
    // connection breaks) before the program's statics are destroyed: the
    // thread reads the settings and the loader's state, so it ends first. The
    // device is left armed, as a crash leaves it: the board resets unless a
    // new supervisor feeds it.
    static void endAtProcessExit();
    void abandon();
    bool monitorRuntime();
    void noteStarts();
    void attachSegment();
    void detachSegment();
    quint16 secondsWord() const;
    void feedLoop(bool fastBoard);
    void checkRound(bool fastBoard, int *round);
    void releaseDevice(bool fastBoard);
    // Sleeps `ms` unless stopWatching comes first; false once stopped.
    bool pause(int ms);
    void reboot(const char *reason);
    void post(int eventType);

    QObject *m_receiver;
    const int m_segmentId;
    const volatile quint16 *m_segment = nullptr;
    QString m_devicePath = QStringLiteral("/dev/watchdog");
    AnswerProbe m_answers;
    WatchdogDevice m_device;

    std::atomic<bool> m_running{ false };
    std::atomic<bool> m_abandoned{ false };
    QMutex m_sleepLock;
    QWaitCondition m_wake;

    quint16 m_lastWord = kNeverWritten;
    bool m_memoryChanged = false;
    mutable QMutex m_countLock;
    int m_failures = 0;
    int m_monitor = 0;    // 0 not read yet, 1 off, 2 on
    int m_seenStarts = 0; // runtime starts known at the last check
    bool m_fresh = false; // the runtime started last has shown no sign of life yet
    QElapsedTimer m_freshSince;
    int m_startGraceMs = kStartGraceMs;
    std::atomic<int> m_period{ 0 };
};

#endif
