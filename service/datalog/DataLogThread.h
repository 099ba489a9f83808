#ifndef DATALOGTHREAD_H
#define DATALOGTHREAD_H

#include "AlarmLogInfo.h"
#include "DataLogInfo.h"
#include "GroupLogInfo.h"
#include "HMIFunctionType.h"
#include "LogNotices.h"
#include "LogPassGate.h"

#include <QMutex>
#include <QPointer>
#include <QSqlDatabase>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>

class HMIJobMonitorService;
class LogMaintenance;
class LogRegistry;
class LogRingWriter;
class LogSchema;
class LogStorage;
class QTimer;

// The one thread that writes the project's data, alarm and group logs into
// their SQLite rings. Producers on any thread queue rows; the thread writes
// them in one transaction per database at every refresh tick (earlier when a
// queue grows large), follows removable media and holds timed passes back
// while the job monitor reports an overload.
//
// The log thread alone uses the connections "datalog0" to "datalog2". Other
// threads get connections of their own to the same files (logDatabase,
// alarmDatabase); clearing, copying, suspending and resuming asked for from
// another thread run on the log thread.
class DataLogThread : public QThread, private LogNotices
{
    Q_OBJECT
public:
    enum LoggingType { DataLogging = 1, AlarmLogging = 2, AllLogging = 3 };
    static constexpr int EarlyAlarmLimit = 10240;
    static constexpr int EarlyPassRows = 7168;
    static constexpr int UrgentPassRows = 9216;
    static constexpr int GroupWakeRows = 10;
    static constexpr int JobWaitMs = 15000;
    static constexpr int StopWaitMs = 10000;
    // How often a thread held by a power-down looks at the flag again.
    static constexpr int SupplyPollMs = 200;

    // Shared with the power-down handling: 1 once the power fails.
    static std::atomic<int> powerDownFlag;
    // 0 about to loop, 1 waiting, 2 working, 3 held by power-down (until
    // the flag clears again).
    static std::atomic<int> logThreadState;

    explicit DataLogThread(QObject *parent = nullptr);
    ~DataLogThread() override;

    // --- storage (process-wide state) ---------------------------------------
    static const char *getDBConnectionName(int location);
    // A connection of the calling thread to the log's database; invalid before
    // the configuration was read, for an unknown log and an unusable location.
    static QSqlDatabase logDatabase(int logId);
    static QSqlDatabase alarmDatabase(int logId);
    static bool initLogFile(const QString &projectPath);
    static void initAllDB();
    static bool initDB(const QString &path, const QString &connectionName);
    static void updateLoggingInfoFromDB();
    static bool isInfoInit();
    // Where the configuration is read from (":/log.dat"; tests point it elsewhere).
    static void setConfigFile(const QString &path);
    // Back to the state of a fresh process (tests); no thread may be running.
    static void resetState();

    // --- rows (any thread) ---------------------------------------------------
    void addDataLog(const DataLogInfo &info);
    void addAlarmLog(const AlarmLogInfo &info);
    void addGroupLog(const GroupLogInfo &info);
    void startDataLogging(int logId, bool on);
    void startAlarmLogging(int logId, bool on);
    bool getDataLogging(int logId) const;
    bool getAlarmLogging(int logId) const;
    void writeLog(bool urgent);
    // Rows refused because their queue was full.
    quint64 droppedRows(bool alarm, int logId) const;

    // --- maintenance -------------------------------------------------------
    void clearLog(int logId, bool dataLog);
    void clearAlarmCacheSql(int logId);
    // The rows of an alarm log and its ring state, as one job of this thread.
    void clearAlarmLog(int logId);
    bool clearGroupLog(int dataLogId);
    void copyDataLog(int fromLogId, int toLogId, QString from, QString to, int tagId, QString tagName);
    void stopDataLogWriteToDisk(HMIFunctionType location);
    void closeAllLogs();
    void startAllLogs();
    bool isSuspended() const { return m_bSuspended.load(); }

    // Ends the thread within `timeoutMs` and closes the connections; false
    // (logged, connections left open) when it still runs then. Rows still
    // queued for running logs are written in a last pass first.
    bool stopLogThread(int timeoutMs = StopWaitMs);
    int refreshRate() const { return m_refreshRate; }
    // Completed write passes since construction.
    int passCount() const { return m_passCount.load(); }
    // Asks for a pass and waits (up to timeoutMs) until a pass begun after this call has completed.
    bool writeNow(int timeoutMs);
    // How long a caller waits for a clear, copy or close asked of the log
    // thread (JobWaitMs by default); a job not started by then is cancelled.
    void setJobWaitMs(int ms) { m_jobWaitMs.store(ms > 0 ? ms : JobWaitMs); }

public slots:
    void slot_handleLoggingLimit(int type);

signals:
    void createDatabaseFinished(int recordId, bool isUpdateWin = false);
    void createDataLogDBFinished();
    void clearDataLogFinished(int);
    void overflow(bool alarm, int logId);
    // A system alarm for HMIService::handleSystemAlarm.
    void systemAlarm(int id, const QString &connectName, const QString &content);
    void writePassFinished(int passCount);

protected:
    void run() override;

private slots:
    void slot_timeOut();
    void slot_slotwriteLog(bool urgent);

private:
    struct Shared;
    struct Job;
    static Shared &shared();
    static int readRefreshRate();

    void logOverflow(bool alarm, int logId) override;
    void logSystemAlarm(int id, const QString &content) override;
    void alarmRowsStored() override;

    bool readConfiguration();
    void reportRemovableMedia();
    void loop();
    void holdUntilSupplyReturns();
    void runJobs();
    void writePass();
    void finalPass();
    void checkStorage();
    bool interrupted() const;
    void wake(bool all);
    // Runs `job` on the log thread (or here when no log thread runs); waits
    // for it when `wait`, at most the job wait: a job still queued then is
    // cancelled, one already running finishes on its own. A job therefore
    // owns everything it writes (captures by value or shared state), never
    // the caller's locals.
    bool onLogThread(std::function<void()> job, bool wait);
    void queueAlarm(const AlarmLogInfo &info);
    void handOverEarlyAlarms();

    int m_interval = 5000;
    QMutex m_queueMutex;
    QMutex m_passMutex;
    QWaitCondition m_wake;
    std::atomic<bool> m_bStop { false };
    std::atomic<bool> m_bSuspended { false };
    // An orderly stop of running logs writes what is still queued once more.
    std::atomic<bool> m_flushOnStop { false };
    std::atomic<bool> m_finalPass { false };
    std::atomic<bool> m_wakePending { false };
    std::atomic<bool> m_looping { false };
    QTimer *m_timer = nullptr;
    std::deque<AlarmLogInfo> m_earlyAlarms;
    std::deque<std::shared_ptr<Job>> m_jobs;
    std::atomic<int> m_jobWaitMs { JobWaitMs };
    int m_refreshRate = 5000;
    std::atomic<int> m_loggingLimit { 0 };
    std::atomic<int> m_passCount { 0 };
    // writeNow()'s tickets: a pass takes the newest ticket as it starts and
    // marks it done as it ends, so a caller knows a whole pass began after
    // its own wake-up (a pass already running when it woke counts for nothing).
    std::atomic<int> m_wakeTicket { 0 };
    std::atomic<int> m_ticketDone { 0 };
    int m_passTicket = 0;   // the writer thread's own
    LogPassGate m_gate;
    QByteArray m_dataConfig;
    QByteArray m_alarmConfig;
    bool m_lastUsable[3] = { false, false, false };
    std::unique_ptr<LogRingWriter> m_writer;
    std::unique_ptr<LogMaintenance> m_maintenance;
    QPointer<HMIJobMonitorService> m_monitor;
};

#endif
