/*
 * Runs the log export end to end: a test fills SQLite databases under a scratch root, lets
 * LogRecordExport write to a simulated USB disk, and compares the CSV files with the rows it put
 * in. The helpers return SQL text that the tests join and pass to sqlite(), where an empty result
 * means the script went through. The export runs as a job on the DiskActionWorker's thread, while
 * the test thread keeps its event loop going until the worker's finished signal arrives. Mount
 * flags and named database connections are shared by the whole process, so cleanup resets them
 * between tests.
 */
#include "DiskActionWorker.h"
#include "HMIMetaInfo.h"
#include "LogFixture.h"
#include "LogRecordExport.h"
#include "PanelRootDir.h"
#include "RecordTime.h"
#include "RemovableDisk.h"
#include "ScopedTimeZone.h"
#include "UtilsHelper.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QtTest>

using namespace LogFixture;

namespace {

// Makes rows whose columns can be told apart by value: row 5 has value 50, second 05 and ValId
// 105. A single transaction spares SQLite a commit per insert. The tag's placeholder has no quotes
// around it, so sqlText has to supply them.
QString dataRows(int id, int count, const QString &tag = QStringLiteral("Level"))
{
    QString script = QStringLiteral("BEGIN;\n");
    for (int i = 1; i <= count; ++i)
        script += QStringLiteral("INSERT INTO dataLog_%1 VALUES(%2,%3,'%4',1,'2024-05-01 08:00:%5',%6);\n")
                      .arg(id).arg(i).arg(sqlText(tag)).arg(i * 10).arg(i % 60, 2, 10, QLatin1Char('0')).arg(100 + i);
    return script + QStringLiteral("COMMIT;\n");
}

// Creates the ring's table and the entry that describes it. lineCount fills both the line count
// and the maximum, so the ring is declared full; currPos is the position written last. The rows
// themselves come from dataRows or manyRows, and DataLogFileInfo must already exist.
QString dataRecord(int id, const QString &name, int lineCount, int currPos)
{
    return dataTable(id)
        + QStringLiteral("INSERT INTO DataLogFileInfo VALUES(%1,%2,%3,%3,%4,0,0);\n").arg(id).arg(sqlText(name)).arg(lineCount).arg(currPos);
}

// `count` rows made by SQLite itself (a script of single inserts is slow).
QString manyRows(int id, int count)
{
    // The recursive query starts at 1 and adds x + 1 while x is below the count, so the count
    // itself is the last row: 3 gives 1, 2, 3.
    return QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < %2) "
                          "INSERT INTO dataLog_%1 SELECT x, 'Level', x, 1, '2024-05-01 08:00:00', x FROM n;\n")
        .arg(id).arg(count);
}

// Skips the lines before `from`. value(0) gives an empty string for a line without cells, where
// at(0) would assert.
QStringList firstColumn(const QList<QStringList> &rows, int from)
{
    QStringList column;
    for (int i = from; i < rows.size(); ++i)
        column << rows.at(i).value(0);
    return column;
}

// Both ends of a range are included and the ranges keep their order, so { 5, 10 }, { 1, 4 } gives
// 5 to 10 and then 1 to 4.
QStringList numbers(std::initializer_list<std::pair<int, int>> ranges)
{
    QStringList list;
    for (const auto &range : ranges) {
        for (int i = range.first; i <= range.second; ++i)
            list << QString::number(i);
    }
    return list;
}

} // namespace

// The settings panel's CSV export of the logs: log databases written by the
// sqlite3 program, files read back by Python's csv module in the codec.
class tst_LogRecordExport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void ringOrder_data();
    void ringOrder();
    void quotingAndHeader();
    void groupSections();
    void codecsAndSources_data();
    void codecsAndSources();
    void operationRecordsByModifyTime();
    void stampedWithLocalTime();
    void ringIdsAreIntegers();
    void nothingToExportFails_data();
    void nothingToExportFails();
    void diskPulledMidExport();
    void zoneChangeShownAtTheZoneNow();

private:
    // The number passed to HMIFunctionPath selects the database: in these tests 0 is the flash, 1
    // the SD card, 2 the USB disk and 4 the operation records.
    QString localLog() const { return UtilsHelper::HMIFunctionPath(0); }
    QString exportFolder() const { return m_disk->filePath(QStringLiteral("logs")); }
    QStringList exported(const QString &pattern) const;
    bool exportDataLogs(const QString &codec = QStringLiteral("UTF-8"));

    std::unique_ptr<PanelRootDir> m_root;
    std::unique_ptr<RemovableDisk> m_disk;
    std::unique_ptr<DiskActionWorker> m_worker;
};

// The folders come first because SQLite creates a database file but not its directory. GroupRecord
// is created empty, so that a test without groups still has the table to query. The mount flag is
// set by hand after the disk is inserted, and the export depends on it, as diskPulledMidExport
// shows.
void tst_LogRecordExport::init()
{
    m_root = std::make_unique<PanelRootDir>();
    QVERIFY(m_root->makeDir(QStringLiteral("/home/velantra/log")));
    QVERIFY(m_root->makeDir(QStringLiteral("/home/velantra/default")));
    HMIMetaInfo::setProjectPath(m_root->filePath(QStringLiteral("/home/velantra/default")));
    const QString project = m_root->filePath(QStringLiteral("/home/velantra/default/runtime.db"));
    QCOMPARE(sqlite(project, QStringLiteral("CREATE TABLE GroupRecord (GroupId INTEGER, GroupName TEXT, TagName TEXT, "
                                            "RecordId INTEGER);")),
             QString());
    QCOMPARE(sqlite(localLog(), logSchema()), QString());
    m_disk = std::make_unique<RemovableDisk>(*m_root);
    QVERIFY(m_disk->insert());
    UtilsHelper::setMountedUdiskStatus(true);
    QVERIFY(QDir().mkpath(exportFolder()));
    m_worker = std::make_unique<DiskActionWorker>();
}

// The worker goes first, since its jobs use the connections, disk and root released after it. Qt
// keeps named connections for the whole process; left open, they would still point at this test's
// databases when the next test builds its own root.
void tst_LogRecordExport::cleanup()
{
    m_worker.reset();
    LogRecordExport::closeConnection(QLatin1String(LogRecordExport::kProjectConnection));
    LogRecordExport::closeConnection(QStringLiteral("OperationRecord"));
    UtilsHelper::setMountedUdiskStatus(false);
    UtilsHelper::setMountedSdCardStatus(false);
    HMIMetaInfo::setClean();
    m_disk.reset();
    m_root.reset();
}

QStringList tst_LogRecordExport::exported(const QString &pattern) const
{
    QStringList files;
    for (const QString &name : QDir(exportFolder()).entryList({ pattern }, QDir::Files, QDir::Name))
        files << QDir(exportFolder()).filePath(name);
    return files;
}

// Runs the export on the worker thread, as the page does.
bool tst_LogRecordExport::exportDataLogs(const QString &codec)
{
    bool succeeded = false;
    // The worker's end counted in this thread: a spy on the worker's own
    // signal would record it in the worker's thread while this one reads.
    QObject endSeen;
    int ends = 0;
    // The receiver lives in this thread and the connection is queued, so the counter changes here
    // and needs no lock. It is connected before the job is posted, or a quick export could finish
    // unnoticed.
    connect(m_worker.get(), &DiskActionWorker::finished, &endSeen, [&ends] { ++ends; }, Qt::QueuedConnection);
    DiskActionWorker *worker = m_worker.get();
    const QString folder = exportFolder();
    m_worker->post([&succeeded, worker, codec, folder] {
        // The exporter is created, used and destroyed inside the job, which matters because a Qt
        // SQL connection may be used only in the thread that opened it.
        LogRecordExport logs(*worker, codec);
        logs.exportDataLogs(folder);
        succeeded = logs.exportSucceeded();
    });
    // qWaitFor processes events while it waits; without that the queued call would not be
    // delivered and the count would stay 0.
    if (!QTest::qWaitFor([&ends] { return ends > 0; }, 30000))
        qWarning("the export did not end");
    return succeeded;
}

void tst_LogRecordExport::ringOrder_data()
{
    QTest::addColumn<int>("currPos");
    QTest::addColumn<QStringList>("rows");
    // With position 4 written last in a full ring of ten, row 5 is the oldest, so the export has
    // to begin there and wrap around. At position 10 the oldest is row 1 and the order is already
    // right.
    QTest::newRow("wrapped at 4: 5..10, then 1..4") << 4 << numbers({ { 5, 10 }, { 1, 4 } });
    QTest::newRow("full at 10: 1..10") << 10 << numbers({ { 1, 10 } });
}

void tst_LogRecordExport::ringOrder()
{
    QFETCH(int, currPos);
    QFETCH(QStringList, rows);
    QCOMPARE(sqlite(localLog(), dataRecord(1, QStringLiteral("Tank"), 10, currPos) + dataRows(1, 10)), QString());
    QVERIFY(exportDataLogs());
    const QStringList files = exported(QStringLiteral("Tank_local_*.csv"));
    QCOMPARE(files.size(), 1);
    const QList<QStringList> csv = readCsv(files.first());
    // Ten header lines come before the data, so the rows start at index 10; other tests use the
    // same offset.
    QCOMPARE(firstColumn(csv, 10), rows);
    QCOMPARE(csv.at(10 + rows.indexOf(QStringLiteral("5"))),
             (QStringList { "5", "Level", "50", "1", "2024-05-01 08:00:05", "105" }));
}

void tst_LogRecordExport::quotingAndHeader()
{
    QCOMPARE(sqlite(localLog(), dataRecord(1, QStringLiteral("Tank"), 2, 2)
                                    + QStringLiteral("INSERT INTO dataLog_1 VALUES(1,'a\"b','',1,'2024-05-01 08:00:00',7);\n"
                                                     "INSERT INTO dataLog_1 VALUES(2,'x','1.5',0,'2024-05-01T08:00:01.250',8);\n")),
             QString());
    QVERIFY(exportDataLogs());
    const QString file = exported(QStringLiteral("Tank_local_*.csv")).value(0);
    // The bytes are read directly because a CSV reader would hide the quoting that is checked
    // here.
    QFile raw(file);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = raw.readAll().split('\n');
    // The header's zone is the one in force at the time of the export. In the data row the inner
    // quote is doubled, and the empty value is written as nothing at all, not as a pair of quotes.
    QCOMPARE(lines.mid(0, 11),
             (QList<QByteArray> { "#Tank", " ", "#Column A:RowCount", "#Column B:TagName", "#Column C:Value",
                                  "#Column D:Validity(0-invalid,1-valid)",
                                  "#Column E:DateTime(" + RecordTime::zoneTextNow().toLatin1() + ")", "#Column F:ValId", " ",
                                  "RowCount,TagName,Value,Validity,DateTime,ValId",
                                  "\"1\",\"a\"\"b\",,\"1\",\"2024-05-01 08:00:00\",\"7\"" }));
    // The T between date and time becomes a space and the fraction is cut off.
    QCOMPARE(lines.at(11), QByteArray("\"2\",\"x\",\"1.5\",\"0\",\"2024-05-01 08:00:01\",\"8\""));
    QCOMPARE(readCsv(file).at(10).at(1), QStringLiteral("a\"b"));
}

void tst_LogRecordExport::groupSections()
{
    const QString project = m_root->filePath(QStringLiteral("/home/velantra/default/runtime.db"));
    // Groups 1 to 3 belong to record 1, and group 4 to record 2, which is not exported. Group 2
    // gets no table and group 3 an empty one, so of the four just the first is expected in the
    // file.
    QCOMPARE(sqlite(project, QStringLiteral("INSERT INTO GroupRecord VALUES(1,'Both','hr 0 ,hr 1',1);\n"
                                            "INSERT INTO GroupRecord VALUES(2,'Gone','hr 2',1);\n"
                                            "INSERT INTO GroupRecord VALUES(3,'After','hr 3',1);\n"
                                            "INSERT INTO GroupRecord VALUES(4,'Other','hr 4',2);\n")),
             QString());
    QCOMPARE(sqlite(localLog(), dataRecord(1, QStringLiteral("Tank"), 1, 1) + dataRows(1, 1)
                                    + QStringLiteral("CREATE TABLE GroupLog_1 (Id INTEGER PRIMARY KEY, DateTime TEXT, "
                                                     "Tag_0 REAL, Tag_1 REAL);\n"
                                                     "INSERT INTO GroupLog_1 VALUES(1,'2024-05-01 08:00:00',0.5,1);\n"
                                                     "INSERT INTO GroupLog_1 VALUES(2,'junk',10,11);\n"
                                                     "CREATE TABLE GroupLog_3 (Id INTEGER PRIMARY KEY, DateTime TEXT, Tag_0 REAL);\n")),
             QString());
    QVERIFY2(exportDataLogs(), "a missing group table leaves the result as it was");
    const QList<QStringList> csv = readCsv(exported(QStringLiteral("Tank_local_*.csv")).value(0));
    // Ten header lines, one data row, and five lines for the group: a separator, its name, the
    // column heads and two rows.
    QCOMPARE(csv.size(), 10 + 1 + 5);
    QCOMPARE(csv.at(11), QStringList { " " });
    QCOMPARE(csv.at(12), QStringList { "Both" });
    // The tag list is split at the comma and not trimmed, so the space after "hr 0" stays.
    QCOMPARE(csv.at(13), (QStringList { "Row", "DateTime", "hr 0 ", "hr 1" }));
    QCOMPARE(csv.at(14), (QStringList { "1", "2024-05-01 08:00:00", "0.5", "1" }));
    // A text that is not a date is passed on unchanged, and the row is kept.
    QCOMPARE(csv.at(15), (QStringList { "2", "junk", "10", "11" }));
}

void tst_LogRecordExport::codecsAndSources_data()
{
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QString>("python");
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("mark");
    QTest::newRow("GBK from the flash") << "GBK" << "gbk" << 0 << "_local_";
    QTest::newRow("UTF-8 from the USB disk") << "UTF-8" << "utf-8" << 2 << "_udisk_";
    QTest::newRow("UTF-8 from the SD card") << "UTF-8" << "utf-8" << 1 << "_sd_";
}

void tst_LogRecordExport::codecsAndSources()
{
    QFETCH(QString, codec);
    QFETCH(QString, python);
    QFETCH(int, source);
    QFETCH(QString, mark);
    // The USB disk is already mounted by init, but the SD card needs its folder and its flag here.
    if (source == 1) {
        QVERIFY(m_root->makeDir(QStringLiteral("/mnt/sdcard")));
        UtilsHelper::setMountedSdCardStatus(true);
    }
    // The log made by init is removed so that the source under test is the single one with a
    // record; for the flash, the script below creates the file again.
    QFile::remove(localLog());
    const QString log = UtilsHelper::HMIFunctionPath(source);
    QCOMPARE(sqlite(log, logSchema() + dataRecord(3, QStringLiteral("温度"), 1, 1) + dataRows(3, 1, QStringLiteral("水位"))),
             QString());
    QVERIFY(exportDataLogs(codec));
    const QStringList files = exported(QStringLiteral("*.csv"));
    QCOMPARE(files.size(), 1);
    const QString name = QFileInfo(files.first()).fileName();
    QVERIFY2(QRegularExpression(QStringLiteral("^温度%1\\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d\\.csv$").arg(mark))
                 .match(name).hasMatch(),
             qPrintable(name));
    const QList<QStringList> csv = readCsv(files.first(), python);
    QCOMPARE(csv.value(0), QStringList { "#温度" });
    QCOMPARE(csv.value(10).value(1), QStringLiteral("水位"));
}

void tst_LogRecordExport::operationRecordsByModifyTime()
{
    // The rows are inserted out of time order, so sorting by ModifyTime is what puts Stop before
    // Start. The row named Old has the earliest time but RowCount 4, beyond the LineCount of 3,
    // and is not expected in the file.
    QCOMPARE(sqlite(UtilsHelper::HMIFunctionPath(4),
                    QStringLiteral("CREATE TABLE OperationRecordInfo (LineCount INTEGER, MaxCount INTEGER, CurrPos INTEGER, "
                                   "OldPos INTEGER);\n"
                                   "INSERT INTO OperationRecordInfo VALUES(3,100,3,0);\n"
                                   "CREATE TABLE OperationRecordTable (UserName TEXT, ComponentName TEXT, Date TEXT, "
                                   "Time TEXT, ActionDescription TEXT, RowCount INTEGER, ModifyTime TEXT);\n"
                                   "INSERT INTO OperationRecordTable VALUES('admin','Start','2024-05-01','08:00:02',"
                                   "'pressed \"Go\"',2,'2024-05-01 08:00:02');\n"
                                   "INSERT INTO OperationRecordTable VALUES('op','Stop','2024-05-01','08:00:01','',1,"
                                   "'2024-05-01 08:00:01');\n"
                                   "INSERT INTO OperationRecordTable VALUES('op','Old','2024-04-01','08:00:00','x',4,"
                                   "'2024-04-01 08:00:00');\n")),
             QString());
    bool succeeded = false;
    // The worker's end counted in this thread: a spy on the worker's own
    // signal would record it in the worker's thread while this one reads.
    QObject endSeen;
    int ends = 0;
    connect(m_worker.get(), &DiskActionWorker::finished, &endSeen, [&ends] { ++ends; }, Qt::QueuedConnection);
    DiskActionWorker *worker = m_worker.get();
    const QString folder = exportFolder();
    m_worker->post([&succeeded, worker, folder] {
        LogRecordExport logs(*worker, QStringLiteral("UTF-8"));
        logs.exportOperationRecords(folder);
        succeeded = logs.exportSucceeded();
    });
    // The flag is written in the worker's thread, so it is read only after the end has been seen
    // here.
    QVERIFY(QTest::qWaitFor([&ends] { return ends > 0; }, 30000));
    QVERIFY(succeeded);
    const QStringList files = exported(QStringLiteral("OperationRecord_*.csv"));
    QCOMPARE(files.size(), 1);
    const QList<QStringList> csv = readCsv(files.first());
    QCOMPARE(csv.size(), 5);
    QCOMPARE(csv.at(0), QStringList { "#OperationRecord" });
    QCOMPARE(csv.at(2), (QStringList { "UserName", "ComponentName", "Date", "Time", "ActionDescription" }));
    QCOMPARE(csv.at(3), (QStringList { "op", "Stop", "2024-05-01", "08:00:01", "" }));
    QCOMPARE(csv.at(4), (QStringList { "admin", "Start", "2024-05-01", "08:00:02", "pressed \"Go\"" }));
}

void tst_LogRecordExport::stampedWithLocalTime()
{
    QVERIFY(m_root->makeDir(QStringLiteral("/etc")));
    QFile zone(m_root->filePath(QStringLiteral("/etc/timezone")));
    QVERIFY(zone.open(QIODevice::WriteOnly));
    // The export takes +08:00 as eight hours ahead of UTC, although a POSIX TZ value with this
    // sign would mean hours behind.
    zone.write("export TZ='UTC+08:00'\n");
    zone.close();
    QCOMPARE(sqlite(localLog(), dataRecord(1, QStringLiteral("Tank"), 1, 1) + dataRows(1, 1)), QString());
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    QVERIFY(exportDataLogs());
    const QString file = exported(QStringLiteral("Tank_local_*.csv")).value(0);
    // What stat shows: the panel's clock plus the zone's eight hours.
    QProcess stat;
    stat.start(QStringLiteral("stat"), { QStringLiteral("-c"), QStringLiteral("%Y"), file });
    QVERIFY(stat.waitForFinished(10000));
    const qint64 stamped = stat.readAllStandardOutput().trimmed().toLongLong();
    // The file time should be 28800 seconds ahead of the real clock; the two minutes of slack
    // allow for the time the export takes.
    QVERIFY2(qAbs(stamped - (before + 8 * 3600)) < 120, qPrintable(QString::number(stamped - before)));
}

void tst_LogRecordExport::ringIdsAreIntegers()
{
    // The table is made again with a text Id so that it can hold something other than a number.
    // The first entry must be skipped without its text reaching a statement, while '2' still works
    // as a number. The skipped entry does not make the export fail.
    QCOMPARE(sqlite(localLog(), QStringLiteral("DROP TABLE DataLogFileInfo;\n"
                                               "CREATE TABLE DataLogFileInfo (Id TEXT, RecordName TEXT, LineCount INTEGER, "
                                               "MaxCount INTEGER, CurrPos INTEGER, SeqNum INTEGER, OldPos INTEGER);\n"
                                               "INSERT INTO DataLogFileInfo VALUES('1 or 1=1; drop table dataLog_2','Bad',1,1,1,0,0);\n"
                                               "INSERT INTO DataLogFileInfo VALUES('2','Good',1,1,1,0,0);\n")
                                    + dataTable(2) + dataRows(2, 1)),
             QString());
    QVERIFY(exportDataLogs());
    QCOMPARE(exported(QStringLiteral("*.csv")).size(), 1);
    QCOMPARE(exported(QStringLiteral("Good_local_*.csv")).size(), 1);
    // The table named in the first entry is still there with its single row.
    QCOMPARE(sqlite(localLog(), QStringLiteral("select count(*) from dataLog_2;")), QStringLiteral("1"));
}

void tst_LogRecordExport::nothingToExportFails_data()
{
    QTest::addColumn<bool>("database");
    // The database made by init has the tables but no record in them, which counts as a failure
    // just like a missing file.
    QTest::newRow("no record") << true;
    QTest::newRow("no log database") << false;
}

void tst_LogRecordExport::nothingToExportFails()
{
    QFETCH(bool, database);
    if (!database)
        QVERIFY(QFile::remove(localLog()));
    QVERIFY(!exportDataLogs());
    QCOMPARE(exported(QStringLiteral("*.csv")), QStringList());
}

// The disk goes while a long ring is written: the export stops, says so, and
// what it wrote stays whole lines.
void tst_LogRecordExport::diskPulledMidExport()
{
    // Half a million rows per ring keep the export busy long enough for the flag to change while
    // the first file is being written.
    QCOMPARE(sqlite(localLog(), dataRecord(1, QStringLiteral("First"), 500000, 500000) + manyRows(1, 500000)
                                    + dataRecord(2, QStringLiteral("Second"), 500000, 500000) + manyRows(2, 500000)),
             QString());
    // Starts as true, so the check below passes only if the job itself reported the failure.
    bool succeeded = true;
    // The worker's end counted in this thread: a spy on the worker's own
    // signal would record it in the worker's thread while this one reads.
    QObject endSeen;
    int ends = 0;
    connect(m_worker.get(), &DiskActionWorker::finished, &endSeen, [&ends] { ++ends; }, Qt::QueuedConnection);
    DiskActionWorker *worker = m_worker.get();
    const QString folder = exportFolder();
    m_worker->post([&succeeded, worker, folder] {
        LogRecordExport logs(*worker, QStringLiteral("UTF-8"));
        logs.exportDataLogs(folder);
        succeeded = logs.exportSucceeded();
    });
    QVERIFY(QTest::qWaitFor([this] { return !exported(QStringLiteral("First_local_*.csv")).isEmpty(); }, 30000));
    // Just the flag changes; the folder stays in place, so the partly written file can still be
    // read below.
    UtilsHelper::setMountedUdiskStatus(false);
    QVERIFY(QTest::qWaitFor([&ends] { return ends > 0; }, 30000));
    QVERIFY(!succeeded);
    QVERIFY(exported(QStringLiteral("Second_local_*.csv")).isEmpty());
    const QList<QStringList> csv = readCsv(exported(QStringLiteral("First_local_*.csv")).value(0));
    QVERIFY(csv.size() > 10);
    // Six cells in each line after the header show that the export stopped between rows, not
    // inside one.
    for (int i = 10; i < csv.size(); ++i)
        QCOMPARE(csv.at(i).size(), 6);
}

void tst_LogRecordExport::zoneChangeShownAtTheZoneNow()
{
    // In a POSIX zone the sign is reversed: -1 is one hour ahead of UTC, and the part in angle
    // brackets is the zone's name.
    const ScopedTimeZone zone("<+01>-1");
    // Rows 1 and 2 written at UTC+8, 3 and 4 at UTC+1, ten minutes apart from 10:00 UTC.
    QString script = QStringLiteral("CREATE TABLE 'dataLog_1' (RowCount INTEGER PRIMARY KEY AUTOINCREMENT,TagName TEXT,"
                                    "Value TEXT,Validity INTEGER,DateTime TEXT,ValId INTEGER,UtcMs INTEGER);\n"
                                    "INSERT INTO DataLogFileInfo VALUES(1,'Tank',4,4,4,0,0);\n");
    const qint64 t0 = QDateTime(QDate(2026, 1, 1), QTime(10, 0), Qt::UTC).toMSecsSinceEpoch();
    // The local times as they were written: 10:00 and 10:10 UTC at UTC+8 are 18:00 and 18:10,
    // while 10:20 and 10:30 at UTC+1 are 11:20 and 11:30.
    const char *const texts[] = { "18:00:00", "18:10:00", "11:20:00", "11:30:00" };
    // Each row also stores its moment in UTC milliseconds, 600000 (ten minutes) after the row
    // before.
    for (int i = 0; i < 4; ++i)
        script += QStringLiteral("INSERT INTO dataLog_1 VALUES(%1,'A','%1',1,'2026-01-01 %2.000',5,%3);\n")
                      .arg(i + 1)
                      .arg(QLatin1String(texts[i]))
                      .arg(t0 + i * 600000);
    QCOMPARE(sqlite(localLog(), script), QString());
    QVERIFY(exportDataLogs());
    const QList<QStringList> csv = readCsv(exported(QStringLiteral("Tank_local_*.csv")).value(0));
    QCOMPARE(csv.size(), 14);
    QCOMPARE(csv.at(6), QStringList { "#Column E:DateTime(UTC+01:00)" });
    QStringList times;
    for (int i = 10; i < 14; ++i)
        times << csv.at(i).value(0) + QLatin1Char(' ') + csv.at(i).value(4);
    // The times come from UtcMs and not from the stored text: row 1 was written as 18:00 but
    // appears as 11:00, which puts the four rows on one even scale.
    QCOMPARE(times, (QStringList { "1 2026-01-01 11:00:00", "2 2026-01-01 11:10:00", "3 2026-01-01 11:20:00",
                                   "4 2026-01-01 11:30:00" }));
}

// No widgets are used, so an application object without a GUI is enough; its event loop still
// delivers the queued signals.
QTEST_GUILESS_MAIN(tst_LogRecordExport)
#include "tst_LogRecordExport.moc"
