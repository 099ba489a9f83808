/*
 * Stores data, alarm and group log rows in databases on a background thread, so that producers
 * only queue a row and return. Rows wait in the process-wide registry or the ring writer until
 * run() writes them out in passes, which a timer tick, a growing queue or writeNow() starts
 * through wake(). Clearing, copying and closing go through onLogThread(), which runs them between
 * passes, or in the calling thread while the loop is not running. Registry, storage and schema are
 * shared by the whole process, so the configuration file must be set before the thread starts.
 * Stopping ends the loop, lets a final pass write the remaining rows and then closes the
 * connections of both threads.
 */
#include "DataLogThread.h"

#include "HMIJobMonitorService.h"
#include "HMIMetaInfo.h"
#include "LogConfigFile.h"
#include "LogMaintenance.h"
#include "LogRegistry.h"
#include "LogRingWriter.h"
#include "LogSchema.h"
#include "LogStorage.h"
#include "PanelDebug.h"
#include "RecordTime.h"
#include "ST_GROUPINFO.h"
#include "ThreadDisposal.h"
#include "UtilsHelper.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSemaphore>
#include <QSettings>
#include <QTimer>

#include <cstdio>

namespace {

// Ids for logSystemAlarm(): the first goes out when an append reports a log's first dropped row,
// the others tell at thread start whether the removable media are usable.
constexpr int SystemAlarmFull = 100001;
constexpr int SdCardMissing = 100016;
constexpr int SdCardFound = 100017;
constexpr int UDiskMissing = 100019;
constexpr int UDiskFound = 100020;

} // namespace

// A job handed to the log thread. Whoever takes it first decides: the log
// thread runs it (Queued -> Running), or the waiting caller gives up on it
// (Queued -> Cancelled) and it never runs.
struct DataLogThread::Job
{
    enum State { Queued, Running, Cancelled };
    explicit Job(std::function<void()> w) : work(std::move(w)) {}
    std::function<void()> work;
    std::atomic<int> state { Queued };
    // Released once work() has returned, so it is never released for a cancelled job. The job is
    // held by shared_ptr, so a late release still finds the semaphore after the waiting caller has
    // left.
    QSemaphore done;
};

// The process-wide state of the log databases (one set per process).
struct DataLogThread::Shared
{
    // Storage takes a reference to the registry, and schema to both, so the declaration order
    // matters: members are built from top to bottom and destroyed in reverse.
    LogRegistry registry;
    LogStorage storage { registry };
    LogSchema schema { registry, storage };
    // True once run() has set up all logs. Until then logDatabase() and alarmDatabase() return an
    // invalid handle and alarms are parked.
    std::atomic<bool> infoInit { false };
    QMutex configLock;
    QString configFile = QLatin1String(LogConfigFile::ResourcePath);
};

// A value of 1 keeps the thread away from the files until it clears. The state below is 0 after
// set-up or reset, 1 before waiting, 2 when awake and 3 while held by a power failure; finalPass()
// relies on the 3.
std::atomic<int> DataLogThread::powerDownFlag { 0 };
std::atomic<int> DataLogThread::logThreadState { 0 };

DataLogThread::Shared &DataLogThread::shared()
{
    // Built on first use, which C++ makes thread-safe, so the static functions also work before a
    // DataLogThread exists.
    static Shared state;
    return state;
}

DataLogThread::DataLogThread(QObject *parent)
    : QThread(parent)
    , m_writer(std::make_unique<LogRingWriter>(shared().registry, shared().storage, static_cast<LogNotices &>(*this)))
    , m_maintenance(std::make_unique<LogMaintenance>(shared().registry, shared().storage))
{
    setObjectName(QStringLiteral("DataLogThread"));
    m_monitor = HMIJobMonitorService::instance();
    if (m_monitor)
        m_monitor->registFunction(this, QStringLiteral("slot_handleLoggingLimit"));
    m_refreshRate = readRefreshRate();
    m_interval = m_refreshRate;
    shared().infoInit.store(false);
    // The thread object lives in the thread that creates it, so the timer and the slots run there
    // and not in run(). That thread needs an event loop, or no timed pass ever starts.
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &DataLogThread::slot_timeOut);
    m_timer->start(m_interval);
}

DataLogThread::~DataLogThread()
{
    if (m_monitor)
        m_monitor->unregistReceiver(this);
    // Owners stop the thread and hand one that outlives the limit to
    // ThreadDisposal, which deletes it only once it has ended.
    if (!stopLogThread()) {
        ThreadDisposal::waitForEnd(this, StopWaitMs);
        closeAllLogs();
    }
}

int DataLogThread::readRefreshRate()
{
    // Yields milliseconds, used both as the timer interval and as the rate given to the gate. The
    // comparison is case-sensitive: "Fast" gives 2000, while "fast", an unknown word or a missing
    // entry gives 5000.
    QSettings settings(HMIMetaInfo::projectPath() + QStringLiteral("/runtime.ini"), QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    const QString rate = settings.value(QStringLiteral("AlarmLog/LogRefreshRate")).toString();
    if (rate == QLatin1String("Slow"))
        return 10000;
    if (rate == QLatin1String("Fast"))
        return 2000;
    return 5000;
}

// --- storage -------------------------------------------------------------------

const char *DataLogThread::getDBConnectionName(int location)
{
    return LogStorage::connectionName(location);
}

QSqlDatabase DataLogThread::logDatabase(int logId)
{
    Shared &s = shared();
    LogConfig c;
    // An unknown log id or a call before set-up gives a default-constructed handle, so callers
    // must check it before running a query.
    if (!s.infoInit.load() || !s.registry.config(LogRegistry::Data, logId, &c))
        return QSqlDatabase();
    return s.storage.readerHandle(c.locationNumber());
}

QSqlDatabase DataLogThread::alarmDatabase(int logId)
{
    Shared &s = shared();
    LogConfig c;
    if (!s.infoInit.load() || !s.registry.config(LogRegistry::Alarm, logId, &c))
        return QSqlDatabase();
    return s.storage.readerHandle(c.locationNumber());
}

bool DataLogThread::initLogFile(const QString &)
{
    return true;
}

void DataLogThread::initAllDB()
{
    shared().storage.initAllDB();
}

bool DataLogThread::initDB(const QString &path, const QString &connectionName)
{
    return shared().storage.initDB(path, connectionName);
}

void DataLogThread::updateLoggingInfoFromDB()
{
    Shared &s = shared();
    for (int location = 0; location < LogStorage::LocationCount; ++location) {
        QSqlDatabase db = s.storage.connection(location);
        if (db.isOpen())
            s.storage.updateLoggingInfoFromDB(AllLogging, db);
    }
}

bool DataLogThread::isInfoInit()
{
    return shared().infoInit.load();
}

void DataLogThread::setConfigFile(const QString &path)
{
    Shared &s = shared();
    QMutexLocker lock(&s.configLock);
    s.configFile = path;
}

void DataLogThread::resetState()
{
    Shared &s = shared();
    s.storage.closeAll();
    s.registry.clear();
    s.storage.resetPathChecks(true);
    for (int location = 0; location < LogStorage::LocationCount; ++location)
        s.storage.setUsable(location, false);
    s.schema.resetFirstInit();
    s.infoInit.store(false);
    powerDownFlag.store(0);
    logThreadState.store(0);
}

// --- rows ----------------------------------------------------------------------

void DataLogThread::addDataLog(const DataLogInfo &info)
{
    if (m_bSuspended.load() || m_bStop.load())
        return;
    // The stamp is taken when the row is queued, not when it is written, so a delayed pass does
    // not shift it. The texts and the key come from the same instant and cannot disagree.
    const QDateTime now = UtilsHelper::getCurrentDateTime();
    PendingDataRow row;
    row.tagId = info.tagId;
    row.validity = info.validity;
    row.tagName = info.tagName;
    row.value = info.value;
    row.date = now.toString(QStringLiteral("yyyy-MM-dd"));
    row.time = now.toString(QStringLiteral("hh:mm:ss.zzz"));
    row.utcMs = RecordTime::key(now);
    const LogRegistry::AppendResult r = shared().registry.appendData(info.dataLogId, row);
    if (r.firstDrop)
        logSystemAlarm(SystemAlarmFull, QStringLiteral("__#ARG#__%1").arg(r.name));
    // Two thresholds: past EarlyPassRows the request still has to get through the load gate in
    // slot_timeOut(), past UrgentPassRows it skips the gate and wakes the thread at once.
    if (r.waiting > EarlyPassRows)
        writeLog(r.waiting > UrgentPassRows);
}

void DataLogThread::addAlarmLog(const AlarmLogInfo &info)
{
    if (m_bSuspended.load() || m_bStop.load())
        return;
    // Alarms raised before set-up are parked for handOverEarlyAlarms(). Once EarlyAlarmLimit are
    // waiting, the oldest are kept and new ones are dropped.
    if (!shared().infoInit.load()) {
        QMutexLocker lock(&m_queueMutex);
        if (int(m_earlyAlarms.size()) < EarlyAlarmLimit)
            m_earlyAlarms.push_back(info);
        return;
    }
    queueAlarm(info);
}

void DataLogThread::queueAlarm(const AlarmLogInfo &info)
{
    PendingAlarmRow row;
    row.classId = qint8(info.classId);
    row.category = qint8(info.category);
    row.state = qint8(info.state);
    row.number = info.number;
    row.groupId = info.groupId;
    row.gradeId = info.gradeId;
    row.date = info.date;
    row.time = info.time;
    // A positive instant from the caller wins. Otherwise the key is read from the two texts joined
    // by one space, so the time text must be plain hh:mm:ss without milliseconds.
    row.utcMs = info.utcMs > 0 ? info.utcMs
                               : RecordTime::keyOfLocalText(info.date + QLatin1Char(' ') + info.time,
                                                            QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    row.connectName = info.connectName;
    row.text = LogRingWriter::composeAlarmText(info.text1, info.text2, info.number, info.classId, info.fourth);
    const LogRegistry::AppendResult r = shared().registry.appendAlarm(info.alarmLogId, row);
    if (r.firstDrop)
        logSystemAlarm(SystemAlarmFull, QStringLiteral("__#ARG#__%1").arg(r.name));
    if (r.waiting > EarlyPassRows)
        writeLog(r.waiting > UrgentPassRows);
}

void DataLogThread::addGroupLog(const GroupLogInfo &info)
{
    if (!info.group)
        return;
    // Only the two ids are taken from the group, so the row does not depend on the group object
    // after this call.
    PendingGroupRow row;
    row.groupId = info.group->GroupId;
    row.recordId = info.group->RecordId;
    row.values = info.values;
    row.dateTime = info.dateTime;
    int waiting = 0;
    m_writer->appendGroup(row, &waiting);
    // Wakes the thread directly from the producer's thread, without the timer or the load gate.
    if (waiting > GroupWakeRows)
        wake(false);
}

void DataLogThread::startDataLogging(int logId, bool on)
{
    shared().registry.setEnabled(LogRegistry::Data, logId, on);
}

void DataLogThread::startAlarmLogging(int logId, bool on)
{
    shared().registry.setEnabled(LogRegistry::Alarm, logId, on);
}

bool DataLogThread::getDataLogging(int logId) const
{
    return shared().registry.enabled(LogRegistry::Data, logId);
}

bool DataLogThread::getAlarmLogging(int logId) const
{
    return shared().registry.enabled(LogRegistry::Alarm, logId);
}

quint64 DataLogThread::droppedRows(bool alarm, int logId) const
{
    return shared().registry.droppedRows(alarm ? LogRegistry::Alarm : LogRegistry::Data, logId);
}

void DataLogThread::writeLog(bool urgent)
{
    // Queued because producers call from their own threads while the slot restarts the timer,
    // which only the timer's own thread may do. The slot is looked up by name at run time, so
    // renaming it would break this call without a compile error.
    QMetaObject::invokeMethod(this, "slot_slotwriteLog", Qt::QueuedConnection, Q_ARG(bool, urgent));
}

bool DataLogThread::writeNow(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // Right after start() the databases may not be ready yet.
    while (!m_looping.load()) {
        // A thread that ended without a stop request, for instance because it had no usable
        // configuration, will not start looping, so there is no point in waiting for the deadline.
        if (deadline.hasExpired() || (!isRunning() && !m_bStop.load() && isFinished()))
            return false;
        QThread::msleep(5);
    }
    // The ticket singles out a pass that began after this call. With the counter at 4, this caller
    // gets 5; a pass already under way took 4 and reports 4, which is not enough, and the next one
    // takes 5 and ends the wait.
    const int ticket = m_wakeTicket.fetch_add(1) + 1;
    while (!deadline.hasExpired()) {
        // Repeated each round, because a wake-up used up while logging is suspended leads to no
        // pass.
        wake(true);
        QThread::msleep(5);
        if (m_ticketDone.load() >= ticket)
            return true;
    }
    return false;
}

// --- wake-ups ------------------------------------------------------------------

void DataLogThread::wake(bool all)
{
    // Set before signalling: the loop tests and clears this flag, so a wake-up sent while nobody
    // is waiting still starts the next pass.
    m_wakePending.store(true);
    if (all)
        m_wake.wakeAll();
    else
        m_wake.wakeOne();
}

void DataLogThread::slot_slotwriteLog(bool urgent)
{
    if (!urgent) {
        slot_timeOut();
        return;
    }
    // Urgent requests bypass the gate, and the interval starts anew so that the next tick does not
    // follow right behind.
    wake(true);
    m_timer->start(m_interval);
}

void DataLogThread::slot_timeOut()
{
    if (m_timer->isActive())
        m_timer->stop();
    // The gate decides from the limit flag, the CPU load and the refresh rate whether this tick
    // starts a pass. The timer is single-shot and is started again either way, otherwise the ticks
    // would end here.
    const int load = UtilsHelper::cpuUsage();
    if (m_gate.tick(m_loggingLimit.load() != 0, load, m_refreshRate))
        wake(true);
    m_timer->start(m_interval);
}

void DataLogThread::slot_handleLoggingLimit(int type)
{
    m_loggingLimit.store(type);
}

// --- notices -------------------------------------------------------------------

void DataLogThread::logOverflow(bool alarm, int logId)
{
    emit overflow(alarm, logId);
}

void DataLogThread::logSystemAlarm(int id, const QString &content)
{
    emit systemAlarm(id, QString(), content);
}

void DataLogThread::alarmRowsStored()
{
    // The same signal and arguments that run() sends after set-up. clearLog() sends it with the
    // log's id and true instead.
    emit createDatabaseFinished(0, false);
}

// --- the thread ----------------------------------------------------------------

bool DataLogThread::readConfiguration()
{
    QString path;
    {
        QMutexLocker lock(&shared().configLock);
        path = shared().configFile;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // A stop asked for before the thread got here stays in force.
    m_bSuspended.store(m_bStop.load());
    if (!LogConfigFile::split(bytes, &m_dataConfig, &m_alarmConfig)) {
        PANEL_DEBUG << "DatalogThread" << "run" << "unreadable log configuration" << path;
        return false;
    }
    // A configuration with neither data nor alarm logs counts as none, and run() then goes
    // straight to its clean-up.
    return !m_dataConfig.isEmpty() || !m_alarmConfig.isEmpty();
}

void DataLogThread::run()
{
    Shared &s = shared();
    s.storage.setWriterThread(this);
    if (readConfiguration()) {
        s.storage.initAllDB();
        s.storage.resetPathChecks(false);
        s.schema.initDataLog(m_dataConfig);
        s.schema.initAlarmLog(m_alarmConfig);
        s.schema.initGroupLog();
        // Must follow the three schema steps, since readers then ask for handles and producers
        // append alarms directly. It must also precede the hand-over, so that new alarms are no
        // longer parked while the old ones are drained.
        s.infoInit.store(true);
        emit createDatabaseFinished(0, false);
        emit createDataLogDBFinished();
        handOverEarlyAlarms();
        for (int location = 0; location < LogStorage::LocationCount; ++location)
            m_lastUsable[location] = s.storage.isUsable(location);
        reportRemovableMedia();
        logThreadState.store(0);
        {
            QMutexLocker lock(&m_queueMutex);
            m_looping.store(true);
        }
        loop();
        finalPass();
    }
    {
        // Cleared under the lock that onLogThread() holds while it tests the flag and pushes. No
        // job can therefore slip in after runJobs() below has emptied the queue; later callers do
        // the work themselves.
        QMutexLocker lock(&m_queueMutex);
        m_looping.store(false);
    }
    runJobs();
    // Closed here because a Qt SQL connection may be used only by the thread that created it.
    s.storage.closeAll();
    s.storage.setWriterThread(nullptr);
}

void DataLogThread::handOverEarlyAlarms()
{
    for (;;) {
        AlarmLogInfo info;
        {
            // The lock covers only the removal of one alarm, so other users of the queue do not
            // wait while its text is composed and appended.
            QMutexLocker lock(&m_queueMutex);
            if (m_earlyAlarms.empty())
                return;
            info = m_earlyAlarms.front();
            m_earlyAlarms.pop_front();
        }
        queueAlarm(info);
    }
}

void DataLogThread::reportRemovableMedia()
{
    Shared &s = shared();
    if (s.storage.pathCheck(HMIFunction_SdCardLog)) {
        const bool usable = s.storage.isUsable(HMIFunction_SdCardLog);
        UtilsHelper::setMountedSdCardStatus(usable);
        logSystemAlarm(usable ? SdCardFound : SdCardMissing, QStringLiteral("__#ARG#__"));
    }
    if (s.storage.pathCheck(HMIFunction_UDiskLog)) {
        const bool usable = s.storage.isUsable(HMIFunction_UDiskLog);
        UtilsHelper::setMountedUdiskStatus(usable);
        logSystemAlarm(usable ? UDiskFound : UDiskMissing, QStringLiteral("__#ARG#__"));
    }
}

void DataLogThread::loop()
{
    while (!m_bStop.load()) {
        logThreadState.store(1);
        QMutexLocker lock(&m_passMutex);
        // A wake-up that comes while a pass runs is kept, not lost.
        while (!m_wakePending.exchange(false) && !m_bStop.load())
            m_wake.wait(&m_passMutex, 1000);
        // Read before any row is written: a request made from here on gets a higher ticket and
        // needs another pass.
        m_passTicket = m_wakeTicket.load();
        logThreadState.store(2);
        if (powerDownFlag.load() == 1) {
            std::printf("DatalogThread1 power down\n");
            std::fflush(stdout);
            holdUntilSupplyReturns();
            continue;
        }
        runJobs();
        // Jobs run even while logging is suspended; only the writing is skipped. closeAllLogs()
        // and startAllLogs() depend on this, as both send their job with the suspended flag set.
        if (m_bSuspended.load() || m_bStop.load())
            continue;
        writePass();
        if (powerDownFlag.load() == 1) {
            std::printf("DatalogThread2 power down\n");
            std::fflush(stdout);
            holdUntilSupplyReturns();
        }
    }
}

// A supply that fails and comes back (the board ran on) must not end the
// logging for good: the thread touches no file while the flag is set and
// goes on with the rows still queued once it clears. Called with the pass
// lock held; the wait releases it.
void DataLogThread::holdUntilSupplyReturns()
{
    logThreadState.store(3);
    while (powerDownFlag.load() == 1 && !m_bStop.load())
        m_wake.wait(&m_passMutex, SupplyPollMs);
    // Makes the next round write the queued rows at once instead of waiting for a tick. If a stop
    // ended the wait, the state stays 3 and finalPass() writes nothing.
    m_wakePending.store(true);
}

void DataLogThread::runJobs()
{
    for (;;) {
        std::shared_ptr<Job> job;
        {
            QMutexLocker lock(&m_queueMutex);
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        int queued = Job::Queued;
        if (!job->state.compare_exchange_strong(queued, Job::Running))
            continue;   // its caller gave up waiting: it must not run late
        job->work();
        job->done.release();
    }
}

bool DataLogThread::interrupted() const
{
    // A power failure interrupts every pass. Stop and suspension do not interrupt the final one,
    // because stopLogThread() has already set both flags by then and it would end before its first
    // row.
    if (powerDownFlag.load() == 1)
        return true;
    return !m_finalPass.load() && (m_bSuspended.load() || m_bStop.load());
}

// The rows producers queued since the last pass would otherwise be lost at
// every quit. Not after a power-down, nor for logs closed before the stop.
void DataLogThread::finalPass()
{
    // The request is used up by the exchange, so it serves one stop only. It is false when
    // stopLogThread() found the logs already suspended.
    if (!m_flushOnStop.exchange(false) || powerDownFlag.load() == 1 || logThreadState.load() == 3)
        return;
    m_finalPass.store(true);
    writePass();
    m_finalPass.store(false);
}

void DataLogThread::writePass()
{
    checkStorage();
    const LogRingWriter::Interrupted intr = [this] { return interrupted(); };
    m_writer->beginPass();
    m_writer->writeDataToLogFile(intr);
    m_writer->writeAlarmToLogFile(intr);
    m_writer->writeGroupToLogFile(intr);
    // After a power failure the pass is aborted: its ticket is not reported and no signal goes
    // out, so writeNow() keeps waiting for a complete pass or its deadline.
    if (powerDownFlag.load() == 1) {
        std::printf("writeDataToLogFile power down\n");
        std::fflush(stdout);
        m_writer->abortPass();
        return;
    }
    m_writer->endPass();
    m_ticketDone.store(m_passTicket);
    emit writePassFinished(++m_passCount);
}

void DataLogThread::checkStorage()
{
    Shared &s = shared();
    s.storage.initAllDB();
    for (int location = 0; location < LogStorage::LocationCount; ++location) {
        const bool usable = s.storage.isUsable(location);
        // Only a change since the last look triggers work, and only for locations with a path
        // check. A medium that stays absent is therefore not set up again on every pass.
        if (usable != m_lastUsable[location] && s.storage.pathCheck(location)) {
            m_lastUsable[location] = usable;
            if (!usable) {
                // The medium is gone: its logs leave the registry until it returns.
                s.storage.closeLocation(location);
                s.registry.removeLocation(location);
            }
            // Gone or back: the configuration is read again against what is there now.
            s.storage.initAllDB();
            s.schema.initDataLog(m_dataConfig);
            s.schema.initAlarmLog(m_alarmConfig);
            s.schema.initGroupLog();
        }
        // Taken afresh after the set-up above, so that the next pass compares with the state in
        // which this one ended.
        m_lastUsable[location] = s.storage.isUsable(location);
    }
}

// --- maintenance ---------------------------------------------------------------

bool DataLogThread::onLogThread(std::function<void()> job, bool wait)
{
    // Queueing from the log thread itself would block until the time limit, since no other thread
    // takes jobs while it waits.
    if (QThread::currentThread() == this) {
        job();
        return true;
    }
    auto queued = std::make_shared<Job>(std::move(job));
    bool onThread = false;
    {
        QMutexLocker lock(&m_queueMutex);
        // The test and the push share one lock; with a gap between them, the thread could end in
        // between and leave the job stranded.
        if (m_looping.load()) {
            m_jobs.push_back(queued);
            onThread = true;
        }
    }
    if (!onThread) {
        // No log thread: the caller's own connections do the work.
        queued->work();
        return true;
    }
    wake(true);
    if (!wait)
        return true;
    if (queued->done.tryAcquire(1, m_jobWaitMs.load()))
        return true;
    // If the swap succeeds, the job never runs. If it fails, the job is running or has just
    // finished, so false does not mean that nothing was done, and a job must own whatever it uses
    // after the caller returns.
    int state = Job::Queued;
    if (queued->state.compare_exchange_strong(state, Job::Cancelled))
        PANEL_WARNING << "DatalogThread" << "the log thread did not answer in time; the request is cancelled";
    else
        PANEL_WARNING << "DatalogThread" << "the log thread did not answer in time; the request ends on its own";
    return false;
}

void DataLogThread::clearLog(int logId, bool dataLog)
{
    onLogThread(
        [this, logId, dataLog] {
            shared().storage.initAllDB();
            // A failed clearing sends no signal and leaves the group rows alone. The signals come
            // from whichever thread runs the job.
            if (!m_maintenance->clearLog(logId, dataLog))
                return;
            if (dataLog) {
                m_maintenance->clearGroupLog(logId);
                emit clearDataLogFinished(logId);
            } else {
                emit createDatabaseFinished(logId, true);
            }
        },
        true);
}

void DataLogThread::clearAlarmCacheSql(int logId)
{
    onLogThread([this, logId] { m_maintenance->clearAlarmCacheSql(logId); }, true);
}

void DataLogThread::clearAlarmLog(int logId)
{
    onLogThread([this, logId] { m_maintenance->clearAlarmLogRows(logId); }, true);
}

bool DataLogThread::clearGroupLog(int dataLogId)
{
    // The job may outlive this call (a late job finishes on its own): it
    // writes its result into state of its own.
    auto result = std::make_shared<std::atomic<bool>>(false);
    const bool answered = onLogThread(
        [this, dataLogId, result] { result->store(m_maintenance->clearGroupLog(dataLogId)); }, true);
    return answered && result->load();
}

void DataLogThread::copyDataLog(int fromLogId, int toLogId, QString from, QString to, int tagId, QString tagName)
{
    if (fromLogId <= 0 || toLogId <= 0 || from.isEmpty() || to.isEmpty() || tagName.isEmpty() || tagId <= 0)
        return;
    onLogThread(
        [this, fromLogId, toLogId, from, to, tagId, tagName] {
            if (m_bSuspended.load())
                return;
            shared().storage.initAllDB();
            const LogRingWriter::Interrupted intr = [this] { return interrupted(); };
            // Rows of the source log that are still queued are written first, so that the copy
            // includes them.
            m_writer->beginPass();
            m_writer->writeDataToLogFile(intr, fromLogId);
            m_writer->endPass();
            m_maintenance->copyDataLog(fromLogId, toLogId, from, to, tagId, tagName);
        },
        true);
}

void DataLogThread::stopDataLogWriteToDisk(HMIFunctionType location)
{
    const int where = int(location);
    // The log thread and the caller hold separate connections, so the location is closed on both.
    // This must come before unmounting, because an open database file keeps the medium busy.
    onLogThread([where] { shared().storage.closeLocation(where); }, true);
    shared().storage.closeLocation(where);
    UtilsHelper::umountDisk(where);
}

void DataLogThread::closeAllLogs()
{
    // Set before the closing job is queued: a pass under way then stops early and lets the job
    // run, and no later pass reopens the files.
    m_bSuspended.store(true);
    onLogThread([] { shared().storage.closeAll(); }, true);
    shared().storage.closeAll();
}

void DataLogThread::startAllLogs()
{
    if (!m_bSuspended.load())
        return;
    onLogThread(
        [] {
            shared().storage.initAllDB();
            updateLoggingInfoFromDB();
        },
        true);
    // Cleared last, so that no pass starts before the databases are open and the logging
    // information has been read again.
    m_bSuspended.store(false);
}

bool DataLogThread::stopLogThread(int timeoutMs)
{
    // Must be read before the suspended flag is set below, otherwise the final pass would never be
    // asked for.
    m_flushOnStop.store(isRunning() && !m_bSuspended.load());
    m_bStop.store(true);
    m_bSuspended.store(true);
    // Lets a waiting thread see the stop now instead of at the end of its one-second wait.
    wake(false);
    // The pass stops at its next row and a busy database holds it at most for
    // its time-out. A thread still writing after the time limit keeps the
    // connections: they are closed only once run() has ended.
    // Not isRunning(), which is false while Qt still ends the thread; wait()
    // returns at once when it never ran.
    if (!wait(QDeadlineTimer(timeoutMs))) {
        PANEL_WARNING << "DatalogThread" << "stopLogThread" << "the log thread is still writing after" << timeoutMs
                      << "ms; its connections stay open";
        // The stop flag stays set here, so the thread still ends after its current work.
        return false;
    }
    closeAllLogs();
    // Allows another start(). Logging stays suspended until readConfiguration() clears the flag in
    // the new run, or startAllLogs() does.
    m_bStop.store(false);
    return true;
}
