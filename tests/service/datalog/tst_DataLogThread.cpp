/*
 * Runs the data-log thread against real SQLite files in temporary directories. A typical test
 * writes a small log configuration, starts the thread, queues rows or requests, forces a pass and
 * reads the tables back through a separate sqlite3 process. The thread's signals are collected by
 * a recorder living in the test's own thread. Configuration, environment and the default database
 * connection are process-wide, so they are set up before and torn down after each test. The
 * DATALOG_FAULTS build swaps in tests with locks, a full disk, a power-down and a killed process;
 * there, main can also act as the process to be killed.
 */
#include "DataLogThread.h"
#include "HMIMetaInfo.h"
#include "LogConfigWriter.h"
#include "LogStorage.h"
#include "ResourceBundle.h"
#include "ScopedTimeZone.h"
#include "ST_GROUPINFO.h"
#include "UtilsHelper.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSettings>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

namespace {

// The log tables as another process sees them.
QString sqlite(const QString &db, const QString &statement)
{
    // A separate process sees what has been committed, not what the writer still holds in an open
    // transaction, so a match proves the rows reached the file.
    QProcess p;
    // The .timeout command lets the shell wait up to five seconds for a lock held by the writing
    // thread, instead of failing at once with a busy error.
    p.start(QStringLiteral("sqlite3"), { QStringLiteral("-batch"), QStringLiteral("-cmd"), QStringLiteral(".timeout 5000"),
                                         db, statement });
    if (!p.waitForFinished(15000))
        return QStringLiteral("<sqlite3 timed out>");
    // Error output is appended to the result, so a failing statement shows its message in the
    // comparison and cannot pass for an empty answer.
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed() + QString::fromUtf8(p.readAllStandardError()).trimmed();
}

// In the tests, mode 2 overwrites the oldest rows, mode 0 stops when full and gives an overflow
// notice, and mode 1 stops when full but warns at warnPercent of maxRows. Location "0" is read
// back from the local database, "2" from the USB disk's.
QJsonObject log(int id, const char *name, int maxRows, int mode, const char *location, int warn = 0,
                bool storeText = true)
{
    return QJsonObject{ { "id", id },       { "name", name },       { "maxRows", maxRows }, { "mode", mode },
                        { "location", location }, { "warnPercent", warn }, { "enabled", true },
                        { "keep", true },   { "storeText", storeText } };
}

// No time is set here: the stored DateTime and UtcMs come from the logging side, which
// olderFileGainsTheTimeKey checks by taking the clock before and after the pass.
DataLogInfo dataRow(int logId, int tagId, const QString &value)
{
    DataLogInfo i;
    i.validity = 1;
    i.dataLogId = logId;
    i.tagId = tagId;
    i.tagName = QStringLiteral("T%1").arg(tagId);
    i.value = value;
    return i;
}

// Another process holds a write lock on the database for three seconds; it
// prints "locked" once it has it.
[[maybe_unused]] void holdWriteLock(QProcess &locker, const QString &db)
{
    // Callers must wait for the first output before relying on the lock. The flush matters because
    // stdout is a pipe: without it "locked" would arrive when the script ends, after the lock is
    // gone. isolation_level=None stops Python from opening transactions of its own, so BEGIN and
    // COMMIT run as written.
    locker.start(QStringLiteral("/usr/bin/python3"),
                 { QStringLiteral("-c"),
                   QStringLiteral("import sqlite3,sys,time\n"
                                  "c=sqlite3.connect(sys.argv[1],isolation_level=None)\n"
                                  "c.execute('BEGIN EXCLUSIVE')\n"
                                  "print('locked',flush=True)\n"
                                  "time.sleep(3)\n"
                                  "c.execute('COMMIT')\n"),
                   db });
}

// Date and time are fixed, so a test can work out the expected key: 03:04:05 at UTC+1 is 02:04:05
// UTC.
[[maybe_unused]] AlarmLogInfo alarmRow(int logId, int number)
{
    AlarmLogInfo a;
    a.alarmLogId = logId;
    a.number = number;
    a.classId = 2;
    a.category = 1;
    a.state = 1;
    a.text1 = QStringLiteral("A");
    a.text2 = QStringLiteral("B");
    a.connectName = QStringLiteral("PLC1");
    a.date = QStringLiteral("2026-01-02");
    a.time = QStringLiteral("03:04:05");
    return a;
}

// Receives the thread's signals in the test's thread, as the runtime program's
// objects do (queued): nothing is touched by two threads at once.
class Recorder : public QObject
{
public:
    // Create the recorder before the thread is started, or the signals of the start are missed.
    // Queued delivery also means the lists grow only while the test thread processes events, hence
    // the QTRY macros and alarmIds() around them.
    explicit Recorder(DataLogThread *thread)
    {
        connect(thread, &DataLogThread::systemAlarm, this,
                [this](int id, const QString &name, const QString &content) { alarms << QList<QVariant>{ id, name, content }; },
                Qt::QueuedConnection);
        connect(thread, &DataLogThread::overflow, this,
                [this](bool alarm, int id) { overflows << QList<QVariant>{ alarm, id }; }, Qt::QueuedConnection);
        connect(thread, &DataLogThread::clearDataLogFinished, this, [this](int id) { cleared << id; },
                Qt::QueuedConnection);
        connect(thread, &DataLogThread::createDatabaseFinished, this,
                [this](int id, bool update) { databaseFinished << QList<QVariant>{ id, update }; },
                Qt::QueuedConnection);
        connect(thread, &DataLogThread::createDataLogDBFinished, this, [this] { ++ready; }, Qt::QueuedConnection);
    }
    // One entry per signal: id, name, content.
    QList<QList<QVariant>> alarms;
    // One entry per signal: true for an alarm log or false for a data log, then the log's id.
    QList<QList<QVariant>> overflows;
    QList<int> cleared;
    QList<QList<QVariant>> databaseFinished;
    // Counts the reports that the log databases are ready; startThread() waits for it to reach 1.
    int ready = 0;
};

} // namespace

// The data-log thread against real files in a temporary panel root, read by
// the sqlite3 program while the thread keeps running.
class tst_DataLogThread : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around each test function, and for data-driven tests
    // around each data row, so rows do not inherit files from one another.
    void init();
    void cleanup();
    // Built twice: the fault tests (DATALOG_FAULTS) run in an executable of their own.
#ifndef DATALOG_FAULTS
    void ringAndStopModes();
    void fillWarningOncePerCrossingAndClear();
    void copyChecksDatesAndSuspendDropsRows();
    void removedMediumInvalidatesReturnedReloads();
    // Qt Test calls the slot with the _data suffix first to fill the table, then runs the test of
    // the same name once per row.
    void changedConfiguration_data();
    void changedConfiguration();
    void earlyAlarmsAndFullQueues();
    void stopDuringStartAndRestart();
    void stopWritesQueuedRows();
    void groupLogModes_data();
    void groupLogModes();
    void producersOnManyThreads();
    void olderFileGainsTheTimeKey();
#else
    void lockedDatabaseWaitsThenGoesOn();
    void timedOutRequestIsCancelled();
    void fullDiskKeepsRowsQueued();
    void killedMidPassLeavesMatchingRing();
    void powerDownHoldsWritingUntilTheFlagClears();
    void lockedFileIsKeptAtTheCheck();
#endif

private:
    void writeProject(const QJsonObject &logs);
    void startThread();
    void stopThread();
    // The synchronisation point of the tests: after it, rows queued before the call have been
    // through a pass. True says that the pass ran, not that rows were stored:
    // fullDiskKeepsRowsQueued gets true while the table stays empty.
    bool pass() { return m_thread->writeNow(10000); }
    QString localDb() const { return UtilsHelper::HMIFunctionPath(HMIFunction_LocalLog); }
    QList<int> alarmIds() const;

    // Members are destroyed in reverse order, so the recorder and the thread go before the
    // directories that hold the thread's files.
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<QTemporaryDir> m_project;
    std::unique_ptr<DataLogThread> m_thread;
    std::unique_ptr<Recorder> m_rec;
};

void tst_DataLogThread::init()
{
    // The thread class keeps static state that outlives its objects; without a reset, a test would
    // start with the configuration of the one before.
    DataLogThread::resetState();
    // Page limits set by fullDiskKeepsRowsQueued would otherwise carry over if that test ended
    // early.
    LogStorage::setExtraPragmas({});
    m_root = std::make_unique<QTemporaryDir>();
    m_project = std::make_unique<QTemporaryDir>();
    // Set before the first start, because the log paths are looked up under this root.
    qputenv("PANEL_ROOT", m_root->path().toUtf8());
    HMIMetaInfo::setProjectPath(m_project->path());
    // The starting digest. changedConfiguration compares a restart against it, and the child
    // process sets the same value.
    HMIMetaInfo::setLogMD5("digest-1");
    UtilsHelper::setMountedSdCardStatus(false);
    UtilsHelper::setMountedUdiskStatus(false);
    // With a slow refresh, rows stay queued until a test asks for a pass, which keeps the moment
    // of writing in the test's hands. The settings object writes the file when it goes out of
    // scope, before the thread is started.
    QSettings ini(m_project->path() + QStringLiteral("/runtime.ini"), QSettings::IniFormat);
    ini.setValue(QStringLiteral("AlarmLog/LogRefreshRate"), QStringLiteral("Slow"));
}

void tst_DataLogThread::cleanup()
{
    // The thread has to end before its databases, state and directories are taken away.
    stopThread();
    {
        // The inner scope ends the handle's life before removeDatabase(), since Qt warns about a
        // connection still in use when a handle to it exists. The false argument keeps the lookup
        // from opening a closed connection.
        QSqlDatabase db = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    DataLogThread::resetState();
    qunsetenv("PANEL_ROOT");
}

void tst_DataLogThread::writeProject(const QJsonObject &logs)
{
    // The configuration goes through the real writer: it produces log.dat inside the bundle, and
    // that entry is then saved as a plain file for the thread to read.
    LogConfigWriter writer;
    ResourceBundle bundle;
    QString error;
    QVERIFY2(writer.write(QJsonObject{ { "logs", logs } }, m_project->path(), bundle, &error), qPrintable(error));
    QFile file(m_project->path() + QStringLiteral("/log.dat"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bundle.file(QStringLiteral("log.dat")));
    // Closing flushes the content, so the whole configuration is on disk before its path is handed
    // over.
    file.close();
    DataLogThread::setConfigFile(file.fileName());
    // A test may call this more than once, so the default connection is added only if missing. Its
    // file lies in the project directory of the current test, which is why cleanup() removes the
    // connection again.
    if (!QSqlDatabase::contains(QLatin1String(QSqlDatabase::defaultConnection))) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        db.setDatabaseName(m_project->path() + QStringLiteral("/runtime.db"));
        QVERIFY(db.open());
    }
}

void tst_DataLogThread::startThread()
{
    // The order counts: databases first, then the recorder's connections, then the start. The
    // final wait gives the thread ten seconds to report ready; rows queued after that meet a
    // loaded configuration.
    DataLogThread::initAllDB();
    m_thread = std::make_unique<DataLogThread>();
    m_rec = std::make_unique<Recorder>(m_thread.get());
    m_thread->start();
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->ready, 1, 10000);
}

void tst_DataLogThread::stopThread()
{
    // Makes a second call harmless: several tests stop the thread themselves, and cleanup() calls
    // this again.
    if (!m_thread)
        return;
    // Ends the run before the object is deleted, because destroying a QThread that is still
    // running aborts the program. The recorder goes last, and signals still queued for it are
    // discarded with it.
    m_thread->stopLogThread();
    m_thread.reset();
    m_rec.reset();
}

QList<int> tst_DataLogThread::alarmIds() const
{
    // Delivers the queued signals first, so the list is current even in a plain comparison without
    // a QTRY macro.
    QCoreApplication::processEvents();
    QList<int> ids;
    for (const QList<QVariant> &a : m_rec->alarms)
        ids << a.at(0).toInt();
    return ids;
}

#ifndef DATALOG_FAULTS

void tst_DataLogThread::ringAndStopModes()
{
    // Covers both log kinds, both behaviours when full, and a group log. Group 2 belongs to data
    // log 1 through recordId and takes over its limit of three rows and its ring mode.
    writeProject(QJsonObject{
        { "dataLogs", QJsonArray{ log(1, "ring3", 3, 2, "0"), log(2, "stop2", 2, 0, "0") } },
        { "alarmLogs", QJsonArray{ log(1, "alarms", 2, 0, "0"), log(2, "quiet", 2, 2, "0", 0, false) } },
        { "groups", QJsonArray{ QJsonObject{ { "groupId", 2 }, { "recordId", 1 }, { "tagIds", QJsonArray{ 7, 8 } } } } },
    });
    startThread();
    // Four rows into three places: row 4 wraps round to position 1, giving 1=4 2=2 3=3. LineCount
    // stays at 3, CurrPos is 1 for the place just written, and OldPos is 3 for the one before it.
    for (int i = 1; i <= 4; ++i)
        m_thread->addDataLog(dataRow(1, 5, QString::number(i)));
    // One row more than the two this stop-mode log takes, so 30 is refused and 10 and 20 stay.
    for (int i = 1; i <= 3; ++i)
        m_thread->addDataLog(dataRow(2, 6, QString::number(i * 10)));
    for (int i = 1; i <= 3; ++i)
        m_thread->addAlarmLog(alarmRow(1, i));
    // This log is configured with storeText off: Text and ConnectName must come out empty while
    // Number and ClassId are still stored.
    m_thread->addAlarmLog(alarmRow(2, 9));
    // The rows refer to this object by address, and it stays in scope until the pass below has
    // written them.
    ST_GROUPINFO group;
    group.GroupId = 2;
    group.RecordId = 1;
    for (int i = 1; i <= 4; ++i)
        m_thread->addGroupLog(GroupLogInfo{ &group, { { 7, QString::number(i) }, { 8, QStringLiteral("x") } },
                                            QStringLiteral("2026-01-01 00:00:0%1.000").arg(i) });
    QVERIFY(pass());
    const QString db = localDb();
    QCOMPARE(sqlite(db, "select group_concat(RowCount||'='||Value, ' ') from dataLog_1"), QStringLiteral("1=4 2=2 3=3"));
    QCOMPARE(sqlite(db, "select LineCount||','||CurrPos||','||OldPos from DataLogFileInfo where Id=1"),
             QStringLiteral("3,1,3"));
    QCOMPARE(sqlite(db, "select group_concat(RowCount||'='||Value, ' ') from dataLog_2"), QStringLiteral("1=10 2=20"));
    QCOMPARE(sqlite(db, "select group_concat(Number, ' ') from alarmLog_1"), QStringLiteral("1 2"));
    QCOMPARE(sqlite(db, "select Text||'|'||ConnectName||'|'||Number||'|'||ClassId from alarmLog_2"),
             QStringLiteral("||9|2"));
    // CurrentRow counts differently from CurrPos: it names the row to be written next. After the
    // fourth row went to Id 1 it reads 2, whereas CurrPos of the data log reads 1.
    QCOMPARE(sqlite(db, "select RowCount||','||CurrentRow from GroupLogCurIndex where TabName='GroupLog_2'"),
             QStringLiteral("3,2"));
    QCOMPARE(sqlite(db, "select tag_7 from GroupLog_2 where Id=1"), QStringLiteral("4"));
    // Just the two stop-mode logs report, data log 2 and alarm log 1; the ring logs wrap without a
    // signal.
    QTRY_COMPARE(m_rec->overflows.count(), 2);
    QVERIFY(m_rec->overflows.contains(QList<QVariant>{ false, 2 }));
    QVERIFY(m_rec->overflows.contains(QList<QVariant>{ true, 1 }));
    QTRY_COMPARE(alarmIds().count(100001), 2);
    QVERIFY(m_rec->alarms.contains(QList<QVariant>{ 100001, QString(), QStringLiteral("__#ARG#__stop2") }));
    // The full stop-mode log refuses further rows.
    QVERIFY(!m_thread->getDataLogging(99));
    m_thread->addDataLog(dataRow(2, 6, QStringLiteral("late")));
    QVERIFY(pass());
    QCOMPARE(sqlite(db, "select count(*) from dataLog_2 where Value='late'"), QStringLiteral("0"));
    // The refused row must not repeat the notice, so the count stays at the two from before.
    QCOMPARE(alarmIds().count(100001), 2);
    QVERIFY(DataLogThread::logDatabase(1).isOpen());
    // An id that is not configured gives an invalid connection.
    QVERIFY(!DataLogThread::logDatabase(42).isValid());

    // Clearing the data log empties the group logs that belong to it.
    m_thread->clearLog(1, true);
    QTRY_COMPARE(m_rec->cleared, QList<int>{ 1 });
    // Back to the state of a new group log: no rows, and row 1 is the next to write.
    QCOMPARE(sqlite(db, "select RowCount||','||CurrentRow from GroupLogCurIndex where TabName='GroupLog_2'"),
             QStringLiteral("0,1"));
    QCOMPARE(sqlite(db, "select count(*) from GroupLog_2"), QStringLiteral("0"));
    // The clear resets LineCount and CurrPos, while OldPos still reads 3.
    QCOMPARE(sqlite(db, "select LineCount||','||CurrPos||','||OldPos from DataLogFileInfo where Id=1"),
             QStringLiteral("0,0,3"));
    // With false as the second argument, completion is expected through createDatabaseFinished,
    // carrying the id and a true update flag.
    m_thread->clearLog(2, false);
    QTRY_VERIFY(m_rec->databaseFinished.contains(QList<QVariant>{ 2, true }));
}

void tst_DataLogThread::fillWarningOncePerCrossingAndClear()
{
    // Four rows with a 50 percent limit put the warning at 4 x 50 / 100 = 2 rows. Row 2 reaches
    // it, and row 3 must not raise it again.
    writeProject(QJsonObject{ { "dataLogs", QJsonArray{ log(1, "warn", 4, 1, "0", 50) } },
                              { "alarmLogs", QJsonArray{} } });
    startThread();
    for (int i = 1; i <= 3; ++i)
        m_thread->addDataLog(dataRow(1, 5, QString::number(i)));
    QVERIFY(pass());
    QTRY_COMPARE(alarmIds().count(100002), 1);
    QVERIFY(m_rec->alarms.contains(QList<QVariant>{ 100002, QString(), QStringLiteral("__#ARG#__warn##50") }));
    // Fills the log to its last row. In this mode that brings no second warning, as the limit was
    // crossed before.
    m_thread->addDataLog(dataRow(1, 5, QStringLiteral("4")));
    QVERIFY(pass());
    QCOMPARE(alarmIds().count(100002), 1);

    m_thread->clearLog(1, true);
    QTRY_COMPARE(m_rec->cleared, QList<int>{ 1 });
    QCOMPARE(sqlite(localDb(), "select LineCount||','||CurrPos from DataLogFileInfo"), QStringLiteral("0,0"));
    // Two rows are enough to reach the limit again, as the clear set the count back to 0.
    for (int i = 1; i <= 2; ++i)
        m_thread->addDataLog(dataRow(1, 5, QStringLiteral("new%1").arg(i)));
    QVERIFY(pass());
    // The old rows stay; the new ones overwrite from position 1, and the warning is armed again.
    QCOMPARE(sqlite(localDb(), "select group_concat(Value, ' ') from dataLog_1"), QStringLiteral("new1 new2 3 4"));
    QTRY_COMPARE(alarmIds().count(100002), 2);
}

void tst_DataLogThread::copyChecksDatesAndSuspendDropsRows()
{
    writeProject(QJsonObject{ { "dataLogs", QJsonArray{ log(1, "src", 10, 2, "0"), log(2, "dst", 10, 2, "0"),
                                                        log(3, "stop", 10, 0, "0") } },
                              { "alarmLogs", QJsonArray{} } });
    // No pass() comes before the copies: the test expects copyDataLog() to have finished when it
    // returns, with the queued source rows a and b included.
    startThread();
    m_thread->addDataLog(dataRow(1, 5, QStringLiteral("a")));
    m_thread->addDataLog(dataRow(1, 5, QStringLiteral("b")));
    const QString from = QStringLiteral("2000-01-01 00:00:00");
    const QString to = QStringLiteral("2999-01-01 00:00:00");
    // An injected text is not a date-time: nothing is copied, nothing breaks.
    m_thread->copyDataLog(1, 2, QStringLiteral("2000-01-01' or 1=1 --"), to, 9, QStringLiteral("copy"));
    QCOMPARE(sqlite(localDb(), "select count(*) from dataLog_2"), QStringLiteral("0"));
    // An empty start is refused like a malformed one; it does not mean "from the beginning".
    m_thread->copyDataLog(1, 2, QString(), to, 9, QStringLiteral("copy"));
    QCOMPARE(sqlite(localDb(), "select count(*) from dataLog_2"), QStringLiteral("0"));
    // With both limits valid the two rows are copied, and the last two arguments replace ValId and
    // TagName in the copies.
    m_thread->copyDataLog(1, 2, from, to, 9, QStringLiteral("copy"));
    QCOMPARE(sqlite(localDb(), "select group_concat(TagName||':'||Value||':'||ValId, ' ') from dataLog_2"),
             QStringLiteral("copy:a:9 copy:b:9"));
    // A copy keeps each row's instant.
    QCOMPARE(sqlite(localDb(), "select count(*) from dataLog_2 d join dataLog_1 s on s.RowCount = d.RowCount "
                               "where d.UtcMs = s.UtcMs and d.DateTime = s.DateTime"),
             QStringLiteral("2"));
    // Copied rows advance the target's ring state just as logged rows do.
    QCOMPARE(sqlite(localDb(), "select LineCount||','||CurrPos from DataLogFileInfo where Id=2"), QStringLiteral("2,2"));
    // The target is a stop-mode log. It takes no copied rows although it is still empty.
    m_thread->copyDataLog(1, 3, from, to, 9, QStringLiteral("copy"));
    QCOMPARE(sqlite(localDb(), "select count(*) from dataLog_3"), QStringLiteral("0"));

    // Rows that arrive between closing and starting again are dropped, not held back, so "dropped"
    // must be missing from the ring afterwards.
    m_thread->closeAllLogs();
    m_thread->addDataLog(dataRow(1, 5, QStringLiteral("dropped")));
    m_thread->startAllLogs();
    m_thread->addDataLog(dataRow(1, 5, QStringLiteral("kept")));
    QVERIFY(pass());
    QCOMPARE(sqlite(localDb(), "select group_concat(Value, ' ') from dataLog_1"), QStringLiteral("a b kept"));
}

void tst_DataLogThread::removedMediumInvalidatesReturnedReloads()
{
    // A directory under the panel root plays the USB disk. It exists and is reported as mounted
    // before the start, so the thread finds the medium at once.
    const QString mount = m_root->path() + QStringLiteral("/mnt/udisk");
    QVERIFY(QDir().mkpath(mount));
    UtilsHelper::setMountedUdiskStatus(true);
    writeProject(QJsonObject{ { "dataLogs", QJsonArray{ log(1, "usb", 10, 2, "2") } }, { "alarmLogs", QJsonArray{} } });
    startThread();
    // Raised at the start with the disk present; groupLogModes meets 100019 when it is absent.
    QTRY_VERIFY(alarmIds().contains(100020));
    m_thread->addDataLog(dataRow(1, 5, QStringLiteral("1")));
    QVERIFY(pass());
    const QString db = UtilsHelper::HMIFunctionPath(HMIFunction_UDiskLog);
    QCOMPARE(sqlite(db, "select LineCount from DataLogFileInfo"), QStringLiteral("1"));

    // Pulled out: the logs of the medium are invalid and refuse rows.
    UtilsHelper::setMountedUdiskStatus(false);
    QVERIFY(QDir().rename(mount, mount + QStringLiteral(".away")));
    // The thread reacts to the missing medium during a pass, so one has to run before the
    // connection is looked at.
    QVERIFY(pass());
    QVERIFY(!DataLogThread::logDatabase(1).isValid());
    m_thread->addDataLog(dataRow(1, 5, QStringLiteral("lost")));
    QVERIFY(pass());

    // Back: the ring state is reloaded and logging goes on behind the old rows.
    QVERIFY(QDir().rename(mount + QStringLiteral(".away"), mount));
    // Set after the directory is back in place, so the path exists by the time the thread sees the
    // disk as mounted.
    UtilsHelper::setMountedUdiskStatus(true);
    QVERIFY(pass());
    // Landing at position 2 shows that CurrPos was read from the returned file: a ring starting
    // afresh would have overwritten position 1. The row refused in between leaves no gap.
    m_thread->addDataLog(dataRow(1, 5, QStringLiteral("2")));
    QVERIFY(pass());
    QCOMPARE(sqlite(db, "select group_concat(RowCount||'='||Value, ' ') from dataLog_1"), QStringLiteral("1=1 2=2"));
    QCOMPARE(sqlite(db, "select LineCount||','||CurrPos from DataLogFileInfo"), QStringLiteral("2,2"));
}

void tst_DataLogThread::changedConfiguration_data()
{
    // An invalid QVariant stands for a setting that is absent from runtime.ini. That case must
    // behave like false: a changed digest then re-creates the log.
    QTest::addColumn<QVariant>("cancelVerification");
    QTest::addColumn<QByteArray>("newDigest");
    QTest::addColumn<QString>("rowsAfter");
    QTest::newRow("same digest keeps") << QVariant() << QByteArray("digest-1") << QStringLiteral("1");
    QTest::newRow("changed digest re-creates") << QVariant() << QByteArray("digest-2") << QStringLiteral("0");
    QTest::newRow("CancelLogVerification keeps") << QVariant(true) << QByteArray("digest-2") << QStringLiteral("1");
    QTest::newRow("CancelLogVerification false re-creates") << QVariant(false) << QByteArray("digest-2")
                                                             << QStringLiteral("0");
}

void tst_DataLogThread::changedConfiguration()
{
    // Logs one row, simulates a restart with the digest of the data row, and checks whether that
    // row survived.
    QFETCH(QVariant, cancelVerification);
    QFETCH(QByteArray, newDigest);
    QFETCH(QString, rowsAfter);
    writeProject(QJsonObject{ { "dataLogs", QJsonArray{ log(1, "d", 10, 2, "0") } }, { "alarmLogs", QJsonArray{} } });
    startThread();
    m_thread->addDataLog(dataRow(1, 5, QStringLiteral("1")));
    QVERIFY(pass());
    // The thread must be stopped before the static state is reset and the next start looks at the
    // file again.
    stopThread();
    DataLogThread::resetState();   // a new start of the runtime

    if (cancelVerification.isValid()) {
        QSettings ini(m_project->path() + QStringLiteral("/runtime.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("CancelLogVerification"), cancelVerification);
    }
    // Has to be in place before startThread(), since the decision to keep or re-create the file
    // falls during the start.
    HMIMetaInfo::setLogMD5(newDigest);
    startThread();
    QCOMPARE(sqlite(localDb(), "select count(*) from dataLog_1"), rowsAfter);
    // The ring state must follow the table: a re-created log counts 0 rows, a kept one still
    // counts 1.
    QCOMPARE(sqlite(localDb(), "select LineCount from DataLogFileInfo"), rowsAfter);
}

void tst_DataLogThread::olderFileGainsTheTimeKey()
{
    // POSIX zone strings have the sign reversed: "<+08>-8" means UTC+8, and the later "<+01>-1"
    // means UTC+1.
    const ScopedTimeZone zone("<+08>-8");
    writeProject(QJsonObject{ { "dataLogs", QJsonArray{ log(1, "d", 10, 2, "0") } },
                              { "alarmLogs", QJsonArray{ log(1, "a", 10, 2, "0") } } });
    startThread();
    m_thread->addDataLog(dataRow(1, 5, QStringLiteral("old")));
    QVERIFY(pass());
    // The file is altered from outside next, so the thread has to let go of it. The index is
    // dropped before the column because SQLite refuses to drop a column that an index uses. An
    // empty answer means the statements ran without an error message.
    stopThread();
    // The file as a panel without the key left it.
    QCOMPARE(sqlite(localDb(), "drop index dataLog_1_key; alter table dataLog_1 drop column UtcMs; "
                                 "alter table alarmLog_1 drop column UtcMs;"),
             QString());
    DataLogThread::resetState();

    // The zone changes between the runs, so the old text is read in a zone other than the one it
    // was written in. A row written at 12:00 in UTC+8 is 04:00 UTC, but its text read at UTC+1
    // gives 11:00 UTC.
    ScopedTimeZone::set("<+01>-1");
    startThread();
    // Taken before queueing, and again after the pass, so the new key must lie between the two
    // whatever the speed of the run.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    m_thread->addDataLog(dataRow(1, 5, QStringLiteral("new")));
    m_thread->addAlarmLog(alarmRow(1, 11));   // stamped 2026-01-02 03:04:05 in the zone now
    QVERIFY(pass());
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    // The older row keeps its text and gets the instant it stands for in the zone now.
    const QString oldText = sqlite(localDb(), "select DateTime from dataLog_1 where Value='old'");
    QCOMPARE(sqlite(localDb(), "select UtcMs from dataLog_1 where Value='old'").toLongLong(),
             QDateTime::fromString(oldText, QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toMSecsSinceEpoch());
    QCOMPARE(sqlite(localDb(), "select count(*) from sqlite_master where type='index' and name='dataLog_1_key'"),
             QStringLiteral("1"));
    const qint64 key = sqlite(localDb(), "select UtcMs from dataLog_1 where Value='new'").toLongLong();
    QVERIFY2(key >= before && key <= after, qPrintable(QString::number(key)));
    // The text beside the key is the same instant at UTC+1.
    const QString text = sqlite(localDb(), "select DateTime from dataLog_1 where Value='new'");
    // 3600 is the offset in seconds of UTC+1. Formatting the key with it must give the stored text
    // to the millisecond.
    QCOMPARE(text, QDateTime::fromMSecsSinceEpoch(key, Qt::OffsetFromUTC, 3600).toString("yyyy-MM-dd hh:mm:ss.zzz"));
    // For alarms the key comes from the date and time carried by the row, not from the moment of
    // writing: 03:04:05 less one hour is 02:04:05 UTC.
    QCOMPARE(sqlite(localDb(), "select UtcMs from alarmLog_1 where Number=11").toLongLong(),
             QDateTime(QDate(2026, 1, 2), QTime(2, 4, 5), Qt::UTC).toMSecsSinceEpoch());
    // The key is the last column: readers by position see the columns they knew.
    QCOMPARE(sqlite(localDb(), "select name from pragma_table_info('dataLog_1') order by cid desc limit 1"),
             QStringLiteral("UtcMs"));
    QCOMPARE(sqlite(localDb(), "select name from pragma_table_info('alarmLog_1') order by cid desc limit 1"),
             QStringLiteral("UtcMs"));
}

void tst_DataLogThread::earlyAlarmsAndFullQueues()
{
    // startThread() is not used here, because the alarms have to be queued between creating the
    // thread and starting it.
    writeProject(QJsonObject{ { "dataLogs", QJsonArray{ log(1, "busy", 100, 2, "0") } },
                              { "alarmLogs", QJsonArray{ log(1, "a", 10, 2, "0") } } });
    DataLogThread::initAllDB();
    m_thread = std::make_unique<DataLogThread>();
    m_rec = std::make_unique<Recorder>(m_thread.get());
    // Alarms that come before the configuration is read wait and are written afterwards.
    m_thread->addAlarmLog(alarmRow(1, 11));
    m_thread->addAlarmLog(alarmRow(1, 12));
    m_thread->start();
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->ready, 1, 10000);
    // A full queue refuses rows, counts them and says so once.
    for (int i = 0; i < 10240 + 5; ++i)
        m_thread->addDataLog(dataRow(1, 5, QString::number(i)));
    // The queue takes 10240 rows, so the last 5 of the 10245 are refused. The exact figure depends
    // on no pass emptying the queue during the loop, which the slow refresh provides for.
    QCOMPARE(m_thread->droppedRows(false, 1), quint64(5));
    // Five refusals, one alarm. The id is the same one that a full stop-mode log raises.
    QCOMPARE(alarmIds().count(100001), 1);
    QVERIFY(m_rec->alarms.contains(QList<QVariant>{ 100001, QString(), QStringLiteral("__#ARG#__busy") }));
    QVERIFY(pass());
    QCOMPARE(sqlite(localDb(), "select group_concat(Number, ' ') from alarmLog_1"), QStringLiteral("11 12"));
    QCOMPARE(sqlite(localDb(), "select Text from alarmLog_1 limit 1"),
             QStringLiteral("A@POUND3A@POUNDAA@POUNDBA@POUND11A@POUND2A@POUND0"));
    // The 10240 accepted rows go round the ring of 100 places 102 times and 40 further, so the
    // last one lies at position 40.
    QCOMPARE(sqlite(localDb(), "select LineCount||','||CurrPos from DataLogFileInfo"), QStringLiteral("100,40"));
}

void tst_DataLogThread::stopDuringStartAndRestart()
{
    writeProject(QJsonObject{ { "dataLogs", QJsonArray{ log(1, "d", 10, 2, "0") } }, { "alarmLogs", QJsonArray{} } });
    DataLogThread::initAllDB();
    m_thread = std::make_unique<DataLogThread>();
    // A stop that comes while the thread is still starting is not lost.
    m_thread->start();
    // Called straight after start(), possibly before the thread has begun its work. The check that
    // follows shows that the call returns with the thread ended.
    m_thread->stopLogThread();
    QVERIFY(m_thread->isFinished());
    // Started again (as when a disk is reported mounted), it writes at once.
    m_thread->start();
    // The same object runs again without another initAllDB(). The call waits for the restart, so
    // no ready signal is needed first.
    QVERIFY(m_thread->writeNow(10000));
    m_thread->addDataLog(dataRow(1, 5, QStringLiteral("again")));
    QVERIFY(m_thread->writeNow(10000));
    QCOMPARE(sqlite(localDb(), "select group_concat(Value, ' ') from dataLog_1"), QStringLiteral("again"));
}

void tst_DataLogThread::stopWritesQueuedRows()
{
    writeProject(QJsonObject{ { "dataLogs", QJsonArray{ log(1, "d", 10, 2, "0") } },
                              { "alarmLogs", QJsonArray{ log(1, "a", 10, 2, "0") } } });
    startThread();
    // An empty pass, so that the rows below can reach the file only by a later one.
    QVERIFY(pass());
    // Queued after the last pass, on a slow refresh: the quit must not lose them.
    m_thread->addDataLog(dataRow(1, 5, QStringLiteral("last")));
    m_thread->addAlarmLog(alarmRow(1, 7));
    // True confirms the orderly end; the rows are read back without any pass() in between.
    QVERIFY(m_thread->stopLogThread());
    QCOMPARE(sqlite(localDb(), "select group_concat(Value, ' ') from dataLog_1"), QStringLiteral("last"));
    QCOMPARE(sqlite(localDb(), "select group_concat(Number, ' ') from alarmLog_1"), QStringLiteral("7"));

    // Logs closed on purpose before the stop (a medium taken out) stay untouched.
    m_thread->start();
    QVERIFY(m_thread->writeNow(10000));
    m_thread->addDataLog(dataRow(1, 5, QStringLiteral("queued")));
    // Closing after the row was queued: the stop must then leave the file alone, and the log still
    // holds just "last".
    m_thread->closeAllLogs();
    QVERIFY(m_thread->stopLogThread());
    QCOMPARE(sqlite(localDb(), "select group_concat(Value, ' ') from dataLog_1"), QStringLiteral("last"));
}

void tst_DataLogThread::groupLogModes_data()
{
    // The index column shows where writing stands after four rows. The ring has written row 1
    // again and points to 2; a stopped log has filled row 3 and points back to 1, but takes no
    // more.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("rows");        // tag_7 of rows 1..3 after four group rows
    QTest::addColumn<QString>("index");       // RowCount,CurrentRow
    QTest::addColumn<QList<int>>("alarms");   // system alarms raised
    QTest::addColumn<int>("overflows");
    QTest::newRow("ring overwrites row 1") << 2 << QStringLiteral("4 2 3") << QStringLiteral("3,2") << QList<int>{} << 0;
    QTest::newRow("stop with notice at the last row") << 0 << QStringLiteral("1 2 3") << QStringLiteral("3,1")
                                                      << QList<int>{ 100001 } << 1;
    // 3 x 50 / 100 = 1: the warning comes with the first row, once.
    QTest::newRow("stop with fill warning") << 1 << QStringLiteral("1 2 3") << QStringLiteral("3,1")
                                            << QList<int>{ 100002 } << 0;
}

void tst_DataLogThread::groupLogModes()
{
    QFETCH(int, mode);
    QFETCH(QString, rows);
    QFETCH(QString, index);
    QFETCH(QList<int>, alarms);
    QFETCH(int, overflows);
    // The 50 percent limit is passed in all three modes, yet only mode 1 is expected to raise the
    // warning. The second data log lies on a USB disk that is not mounted, which gives group 3 a
    // log without a database.
    writeProject(QJsonObject{
        { "dataLogs", QJsonArray{ log(1, "g", 3, mode, "0", 50), log(3, "usb", 3, 2, "2") } },
        { "alarmLogs", QJsonArray{} },
        { "groups", QJsonArray{ QJsonObject{ { "groupId", 2 }, { "recordId", 1 }, { "tagIds", QJsonArray{ 7 } } },
                                QJsonObject{ { "groupId", 3 }, { "recordId", 3 }, { "tagIds", QJsonArray{ 7 } } } } },
    });
    startThread();
    ST_GROUPINFO group;
    group.GroupId = 2;
    group.RecordId = 1;
    for (int i = 1; i <= 4; ++i) {
        // A pass after each row makes the position carry over from one pass to the next instead of
        // being counted within a single batch.
        m_thread->addGroupLog(GroupLogInfo{ &group, { { 7, QString::number(i) } }, QStringLiteral("2026-01-01") });
        QVERIFY(pass());
    }
    // A row for a group whose data log has no database (the USB disk is absent) is dropped.
    ST_GROUPINFO absent;
    absent.GroupId = 3;
    absent.RecordId = 3;
    m_thread->addGroupLog(GroupLogInfo{ &absent, { { 7, QStringLiteral("x") } }, QStringLiteral("2026-01-01") });
    QVERIFY(pass());
    // The inner query fixes the order by Id before the values are joined, as group_concat alone
    // promises none.
    QCOMPARE(sqlite(localDb(), "select group_concat(tag_7, ' ') from (select tag_7 from GroupLog_2 order by Id)"), rows);
    QCOMPARE(sqlite(localDb(), "select RowCount||','||CurrentRow from GroupLogCurIndex where TabName='GroupLog_2'"),
             index);
    QTRY_COMPARE(m_rec->overflows.count(), overflows);
    // The overflow names data log 1, to which the group belongs, and not group 2.
    if (overflows)
        QCOMPARE(m_rec->overflows.first(), (QList<QVariant>{ false, 1 }));
    QList<int> raised = alarmIds();
    raised.removeAll(100019);   // the absent USB disk, reported at start
    QCOMPARE(raised, alarms);
}

void tst_DataLogThread::producersOnManyThreads()
{
    writeProject(QJsonObject{ { "dataLogs", QJsonArray{ log(1, "d", 500, 2, "0") } },
                              { "alarmLogs", QJsonArray{ log(1, "a", 500, 2, "0") } } });
    // The ready wait comes before the producers, so no row meets an unread configuration.
    startThread();
    std::vector<std::unique_ptr<QThread>> producers;
    // Four producers queue 4000 rows of each kind. That is below the 10240 a queue takes, so
    // nothing may be refused even if no pass ran meanwhile; the last check of the test relies on
    // it.
    for (int p = 0; p < 4; ++p) {
        producers.emplace_back(QThread::create([this, p] {
            for (int i = 0; i < 1000; ++i) {
                m_thread->addDataLog(dataRow(1, p, QString::number(i)));
                m_thread->addAlarmLog(alarmRow(1, i));
            }
        }));
        producers.back()->start();
    }
    // Passes and a clear meet the producers.
    for (int i = 0; i < 5; ++i) {
        // The clear is asked for after the third pass, while producers may still be adding rows.
        QVERIFY(pass());
        if (i == 2)
            m_thread->clearLog(1, true);
    }
    // Joining the producers comes first: they use m_thread, and the final passes can take in
    // everything only when nobody queues any more.
    for (auto &t : producers)
        QVERIFY(t->wait(20000));
    QVERIFY(pass());
    // Queued alone once the producers are done, so the newest row is known and CurrPos can be
    // checked against it.
    m_thread->addDataLog(dataRow(1, 9, QStringLiteral("newest")));
    QVERIFY(pass());
    const QString db = localDb();
    // Whatever the interleaving: rows and ring states agree.
    QCOMPARE(sqlite(db, "pragma integrity_check"), QStringLiteral("ok"));
    // 4000 alarms into 500 places fill the ring whatever the order, so the count is exact.
    QCOMPARE(sqlite(db, "select LineCount from AlarmLogFileInfo"), QStringLiteral("500"));
    QCOMPARE(sqlite(db, "select count(*) from alarmLog_1"), QStringLiteral("500"));
    // The clear may fall anywhere among the producers' rows, so the data log has a range instead
    // of a fixed count. The lower bound holds because "newest" came after the clear. Rows in the
    // table are not counted here, since a clear leaves the old ones in place.
    const int lines = sqlite(db, "select LineCount from DataLogFileInfo").toInt();
    QVERIFY2(lines > 0 && lines <= 500, qPrintable(QString::number(lines)));
    // CurrPos names the newest row.
    QCOMPARE(sqlite(db, "select Value from dataLog_1 where RowCount = (select CurrPos from DataLogFileInfo)"),
             QStringLiteral("newest"));
    QCOMPARE(m_thread->droppedRows(false, 1), quint64(0));
}

#else

void tst_DataLogThread::lockedDatabaseWaitsThenGoesOn()
{
    writeProject(QJsonObject{ { "dataLogs", QJsonArray{ log(1, "d", 100, 2, "0") } }, { "alarmLogs", QJsonArray{} } });
    startThread();
    // Another process holds a write lock longer than the writer's busy time-out.
    QProcess locker;
    holdWriteLock(locker, localDb());
    // Waits until the lock is really held; otherwise the rows could be written before the other
    // process gets going.
    QVERIFY(locker.waitForReadyRead(10000));
    for (int i = 1; i <= 5; ++i)
        m_thread->addDataLog(dataRow(1, 5, QString::number(i)));
    pass();   // waits on the lock, gives up, keeps the rows
    // The script commits before it exits, so its end means that the lock is gone.
    QVERIFY(locker.waitForFinished(15000));
    QVERIFY(pass());
    // Each row once and in order: the failed attempt neither lost rows nor wrote some of them
    // twice.
    QCOMPARE(sqlite(localDb(), "select group_concat(Value, ' ') from dataLog_1"), QStringLiteral("1 2 3 4 5"));
    QCOMPARE(sqlite(localDb(), "select LineCount||','||CurrPos from DataLogFileInfo"), QStringLiteral("5,5"));
}

// A clear asked of a log thread that is held up longer than the caller
// waits is cancelled: it must not run later behind the caller's back (nor
// write into a caller that has returned).
void tst_DataLogThread::timedOutRequestIsCancelled()
{
    writeProject(QJsonObject{ { "dataLogs", QJsonArray{ log(1, "d", 100, 2, "0") } }, { "alarmLogs", QJsonArray{} } });
    startThread();
    for (int i = 1; i <= 3; ++i)
        m_thread->addDataLog(dataRow(1, 5, QString::number(i)));
    QVERIFY(pass());
    QProcess locker;
    holdWriteLock(locker, localDb());
    QVERIFY(locker.waitForReadyRead(10000));
    // The pass of row 4 waits on the lock while the clear is asked for.
    m_thread->addDataLog(dataRow(1, 5, QStringLiteral("4")));
    // Starts the pass without waiting for it. The 300 ms after it give the thread time to run into
    // the lock, so the clear finds it busy.
    m_thread->writeLog(true);
    QTest::qWait(300);
    // Much shorter than the three seconds of the lock, so the clear must time out while the thread
    // is still held up.
    m_thread->setJobWaitMs(200);
    // Has to be announced before the message appears. It is also a check: Qt Test fails the
    // function if the warning does not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("did not answer in time")));
    QElapsedTimer waited;
    waited.start();
    m_thread->clearLog(1, true);
    // Allows for the 200 ms wait plus some delay, yet stays below the time the lock has left. A
    // caller that waited for the lock would go over it.
    QVERIFY(waited.elapsed() < 1500);
    QVERIFY(locker.waitForFinished(15000));
    QVERIFY(pass());
    // A second pass gives a leftover request another chance to show itself. Had the clear run
    // ahead of row 4, that row would have gone to position 1 and the list would read 4 2 3.
    QVERIFY(pass());
    QCOMPARE(sqlite(localDb(), "select group_concat(Value, ' ') from dataLog_1"), QStringLiteral("1 2 3 4"));
}

void tst_DataLogThread::fullDiskKeepsRowsQueued()
{
    writeProject(QJsonObject{ { "dataLogs", QJsonArray{ log(1, "d", 100000, 2, "0") } },
                              { "alarmLogs", QJsonArray{} } });
    startThread();
    // Lets the file take its initial size before its pages are counted.
    QVERIFY(pass());
    const int pages = sqlite(localDb(), "pragma page_count").toInt();
    QVERIFY(pages > 0);
    // The medium fills up: the file may grow by two pages only.
    LogStorage::setExtraPragmas({ QStringLiteral("PRAGMA max_page_count = %1").arg(pages + 2) });
    // The page limit belongs to a connection and is not stored in the file, so the logs are closed
    // and opened again for the new setting to count.
    m_thread->closeAllLogs();
    m_thread->startAllLogs();
    // Every row is larger than the two pages the file may still take, so no
    // row fits however the rows fall into passes.
    const QString big(20000, QLatin1Char('x'));
    // With pages of 4096 bytes, the two spare pages hold 8192 bytes, less than half of one row.
    // The 200 rows themselves fit easily into the queue.
    for (int i = 1; i <= 200; ++i)
        m_thread->addDataLog(dataRow(1, 5, big + QString::number(i)));
    QVERIFY(pass());
    QTRY_COMPARE(alarmIds().count(100007), 1);
    // Neither a row nor a changed count may remain from the failed pass: table and ring state are
    // still those of an empty log.
    QCOMPARE(sqlite(localDb(), "select count(*) from dataLog_1"), QStringLiteral("0"));
    QCOMPARE(sqlite(localDb(), "select LineCount from DataLogFileInfo"), QStringLiteral("0"));
    QVERIFY(pass());
    QCOMPARE(alarmIds().count(100007), 1);   // once per episode

    // Space is back: the queued rows are written, none lost.
    LogStorage::setExtraPragmas({});
    // Reopening lifts the limit. Rows queued before the closing are kept; just those that arrive
    // while the logs are closed are dropped.
    m_thread->closeAllLogs();
    m_thread->startAllLogs();
    QVERIFY(pass());
    QCOMPARE(sqlite(localDb(), "select count(*) from dataLog_1"), QStringLiteral("200"));
    QCOMPARE(sqlite(localDb(), "select LineCount||','||CurrPos from DataLogFileInfo"), QStringLiteral("200,200"));
}

void tst_DataLogThread::killedMidPassLeavesMatchingRing()
{
    // The ring is far larger than what the child can write in its short life, so it does not wrap.
    // Without wrapping, the number of rows, the highest RowCount and CurrPos are the same figure.
    writeProject(QJsonObject{ { "dataLogs", QJsonArray{ log(1, "d", 1000000, 2, "0") } },
                              { "alarmLogs", QJsonArray{} } });
    // The child is this same executable, which main() turns into a plain writer when it finds the
    // project variable. No thread is started here, so the child is the sole writer of the file.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DATALOG_CHILD_PROJECT"), m_project->path());
    env.insert(QStringLiteral("PANEL_ROOT"), m_root->path());
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForReadyRead(15000));   // "writing" once the first pass is done
    // Leaves the child writing pass after pass, so the kill is likely to fall inside one. kill()
    // gives it no chance to finish or tidy up.
    QTest::qWait(800);
    child.kill();
    QVERIFY(child.waitForFinished(5000));
    const QString db = localDb();
    QCOMPARE(sqlite(db, "pragma integrity_check"), QStringLiteral("ok"));
    const QString rows = sqlite(db, "select count(*)||','||max(RowCount) from dataLog_1");
    const QString ring = sqlite(db, "select LineCount||','||CurrPos from DataLogFileInfo");
    QVERIFY2(rows.split(',').first().toInt() > 0, qPrintable(rows));
    // Rows and ring state must have been committed together: after 1500 stored rows, both strings
    // read 1500,1500.
    QCOMPARE(ring, rows);
}

// While the supply is down the thread writes nothing; once the flag clears
// (the board ran on) it writes what was queued meanwhile, of every kind.
void tst_DataLogThread::powerDownHoldsWritingUntilTheFlagClears()
{
    writeProject(QJsonObject{
        { "dataLogs", QJsonArray{ log(1, "d", 10, 2, "0") } },
        { "alarmLogs", QJsonArray{ log(1, "a", 10, 2, "0") } },
        { "groups", QJsonArray{ QJsonObject{ { "groupId", 2 }, { "recordId", 1 }, { "tagIds", QJsonArray{ 7 } } } } },
    });
    startThread();
    // The flag is set first and the thread woken afterwards. State 3 then shows that it has
    // noticed and is holding back, so the rows queued next cannot slip into an earlier pass.
    DataLogThread::powerDownFlag.store(1);
    m_thread->writeLog(true);
    QTRY_COMPARE(DataLogThread::logThreadState.load(), 3);
    ST_GROUPINFO group;
    group.GroupId = 2;
    group.RecordId = 1;
    m_thread->addDataLog(dataRow(1, 5, QStringLiteral("1")));
    m_thread->addAlarmLog(alarmRow(1, 4));
    m_thread->addGroupLog(GroupLogInfo{ &group, { { 7, QStringLiteral("g") } }, QStringLiteral("2026-01-01 00:00:01.000") });
    m_thread->writeLog(true);
    // Long enough for the thread to look at the flag several times; it must neither write nor end
    // in the meantime.
    QTest::qWait(3 * DataLogThread::SupplyPollMs);
    QVERIFY(m_thread->isRunning());
    QCOMPARE(DataLogThread::logThreadState.load(), 3);
    const QString db = localDb();
    // Three counts joined into one text, in the order data, alarm, group: 000 means that all three
    // tables are empty.
    QCOMPARE(sqlite(db, "select (select count(*) from dataLog_1)||(select count(*) from alarmLog_1)"
                        "||(select count(*) from GroupLog_2)"),
             QStringLiteral("000"));
    DataLogThread::powerDownFlag.store(0);
    QVERIFY(pass());
    // One value from each table in the same order: data row 1, alarm number 4 and group value g
    // give 14g.
    QCOMPARE(sqlite(db, "select (select group_concat(Value) from dataLog_1)||(select group_concat(Number) from alarmLog_1)"
                        "||(select group_concat(tag_7) from GroupLog_2)"),
             QStringLiteral("14g"));
}

void tst_DataLogThread::lockedFileIsKeptAtTheCheck()
{
    writeProject(QJsonObject{ { "dataLogs", QJsonArray{ log(1, "d", 10, 2, "0") } }, { "alarmLogs", QJsonArray{} } });
    startThread();
    m_thread->addDataLog(dataRow(1, 5, QStringLiteral("precious")));
    QVERIFY(pass());
    // The test's own thread must be off the file, so that the lock is the one thing in the way of
    // the check.
    stopThread();
    // While another process holds the file, its digest cannot be read: that is
    // no reason to delete it.
    QProcess locker;
    holdWriteLock(locker, localDb());
    QVERIFY(locker.waitForReadyRead(10000));
    // Under the lock the call has to report failure and leave the file where it is.
    QVERIFY(!DataLogThread::initDB(localDb(), QStringLiteral("lockedProbe")));
    QVERIFY(locker.waitForFinished(15000));
    QVERIFY(QFile::exists(localDb()));
    QCOMPARE(sqlite(localDb(), "select Value from dataLog_1"), QStringLiteral("precious"));
    // The same call succeeds once the lock is gone, with the old row still there.
    QVERIFY(DataLogThread::initDB(localDb(), QStringLiteral("lockedProbe")));
    // The handle is a temporary that ends with this statement, so the connection is unused when it
    // is removed.
    QSqlDatabase::database(QStringLiteral("lockedProbe"), false).close();
    QSqlDatabase::removeDatabase(QStringLiteral("lockedProbe"));
}

// The child of killedMidPassLeavesMatchingRing: writes rows until it is killed.
static int runChild(const QString &project)
{
    // init() does not run in this process, so the paths, the digest and the configuration are set
    // here. PANEL_ROOT comes from the environment the parent passed on.
    HMIMetaInfo::setProjectPath(project);
    HMIMetaInfo::setLogMD5("digest-1");
    DataLogThread::setConfigFile(project + QStringLiteral("/log.dat"));
    DataLogThread::initAllDB();
    DataLogThread thread;
    thread.start();
    QDeadlineTimer deadline(10000);
    // Repeats until the configuration is read and a first pass has gone through. After ten seconds
    // it gives up without printing, and the parent's wait for output then fails.
    while (!DataLogThread::isInfoInit() || !thread.writeNow(1000)) {
        if (deadline.hasExpired())
            return 1;
    }
    // Has no exit of its own; the parent's kill ends it. Each round queues 500 rows, well under
    // the queue limit, and waits for their pass. Values run on across rounds: n = 2 and i = 3
    // gives 1003.
    for (int n = 0;; ++n) {
        for (int i = 0; i < 500; ++i)
            thread.addDataLog(dataRow(1, 5, QString::number(n * 500 + i)));
        thread.writeNow(10000);
        // Said once, after the first full round, so the parent starts its wait when rows are in
        // the file. The flush is needed because stdout is a pipe here and the text would otherwise
        // stay in the buffer.
        if (n == 0) {
            std::printf("writing\n");
            std::fflush(stdout);
        }
    }
}

#endif

int main(int argc, char **argv)
{
    // The application object comes first: queued signals are delivered through its event handling,
    // and the child's path is asked of it.
    QCoreApplication app(argc, argv);
#ifdef DATALOG_FAULTS
    // Looked at before any test is set up, so the child writes rows instead of running the test
    // suite, which would start children of its own.
    const QString childProject = qEnvironmentVariable("DATALOG_CHILD_PROJECT");
    if (!childProject.isEmpty())
        return runChild(childProject);
#endif
    tst_DataLogThread test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_DataLogThread.moc"
