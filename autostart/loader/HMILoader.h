#ifndef HMILOADER_H
#define HMILOADER_H

#include <QtCore/QObject>
#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>

#include <atomic>

// Starts and stops PanelRuntime, the supervisor's child process, and reads
// the screen rotation the project asks for. Used in the GUI thread only; the
// pull and watchdog threads only ask isRunning() (a copy of the process
// state kept for them).
//
// Whatever the runtime started as a bound child (a packet capture) is ended
// when the runtime has ended, however it ended, and before a runtime starts.
//
// The runtime's output goes straight to the supervisor's own (it never
// collects in the process buffer). An exit that no stop asked for requests a
// restart, which the pull thread acts on, unless the runtime refused the
// project as damaged: starting it again would only refuse again, so the
// refusal is reported instead (projectRefused) and nothing restarts until a
// new start or restart request.
class HMILoader : public QObject
{
    Q_OBJECT

public:
    static constexpr int kStartWaitMs = 30000;
    static constexpr int kTerminateWaitMs = 10000;
    static constexpr int kKillWaitMs = 3000;
    // PanelRuntime's exit code for a project it refused as damaged.
    static constexpr int kProjectRefusedExitCode = 3;

    explicit HMILoader(QObject *parent = nullptr);
    ~HMILoader() override;

    // Starts the runtime ("-d1" "-l2") after clearing the board's temporary
    // folder, stopping a running one and clearing the logs and retained data
    // when asked. False (nothing launched) without runtime.db. The runtime
    // gets the panel's time zone as it stands then (TZ, POSIX form).
    bool start(bool clearLogs, bool clearRetainData);
    // Terminate, wait up to kTerminateWaitMs with the event loop running,
    // then kill.
    void stop();
    bool isRunning() const { return m_running.load(); }
    bool neverStarted() const { return m_neverStarted.load(); }
    // Inside start() or stop() (which run the event loop while they wait).
    bool isBusy() const { return m_busy > 0; }
    qint64 processId() const;
    QProcess::ExitStatus lastExitStatus() const { return m_lastExitStatus; }
    // The last runtime ended by refusing the project (cleared by a start).
    bool projectWasRefused() const { return m_refused.load(); }
    // Starts made so far (each call of start()), for threads that wait for a
    // start they asked for.
    int startCount() const { return m_starts.load(); }
    // Called by the pull thread when it gives up: an unasked exit of the
    // runtime started last (already over or still to come) requests nothing
    // more. Any later start lifts it.
    void giveUpRestarts() { m_givenUpAt = m_starts.load(); }

    // The program folder (the supervisor's own unless a test sets another)
    // and the environment the runtime gets (the display's, from the screen).
    void setProgramFolder(const QString &folder) { m_programFolder = folder; }
    QString programPath() const;
    void setEnvironment(const QProcessEnvironment &environment) { m_environment = environment; }

    static bool hasProjectDatabase();
    // 0 to 3 quarter turns: "IsRotate" of runtime.ini when set there, else
    // of the project settings in runtime.bin, else 0. Also stored with
    // HMIMetaInfo::setRotateX.
    static int readRotation();

signals:
    void runtimeStarted(qint64 pid);
    void runtimeFinished(int exitCode, QProcess::ExitStatus status);
    // The runtime exited unasked because the project is damaged: no restart.
    void projectRefused();
    // A start or stop has ended (events deferred meanwhile may go now).
    void idle();

private:
    void onFinished(int exitCode, QProcess::ExitStatus status);
    // Ends what a runtime left running (its bound children: a capture).
    static void reapRuntimeChildren();
    static void putTimeZone(QProcessEnvironment &environment);
    void enterBusy();
    void leaveBusy();

    QProcess *m_process;
    QString m_programFolder;
    QProcessEnvironment m_environment;
    std::atomic<bool> m_running{ false };
    std::atomic<bool> m_neverStarted{ true };
    std::atomic<bool> m_refused{ false };
    std::atomic<int> m_starts{ 0 };
    std::atomic<int> m_givenUpAt{ -1 };
    bool m_stopping = false;
    int m_busy = 0;
    QProcess::ExitStatus m_lastExitStatus = QProcess::NormalExit;
};

#endif
