/*
 * Checks the CSV files written for the data, alarm, group and operation record logs, both as one
 * file per log and as one file per day. A test describes its rows as an SQL script, has openLog()
 * build and open the database, takes an ExportJob from job(), runs an exporter and compares the
 * parsed file or the folder's listing. init gives each test its own folder, and cleanup sets the
 * shifted clock back and drops the connections opened meanwhile. setProjectGroups() has to run
 * before job(), which picks up the database with the group names only if it is already registered.
 */
#include "AlarmLogCsvFile.h"
#include "CsvFormat.h"
#include "CsvOutputFile.h"
#include "DataLogCsvFile.h"
#include "DayCsvFiles.h"
#include "ExportJob.h"
#include "GroupLogCsvFile.h"
#include "LogCsvRows.h"
#include "LogFixture.h"
#include "OperationRecordCsvFile.h"
#include "PanelRootDir.h"
#include "ScopedTimeZone.h"
#include "SqliteCsvRows.h"
#include "UtilsHelper.h"

#include <QDir>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <csignal>
#include <unistd.h>
#include <sys/resource.h>

using namespace LogFixture;

namespace {

// One data log row as a test writes it. Its place in the list decides its slot in the ring, so
// list order is storage order and need not be time order.
struct Row
{
    QString tag;
    QString value;
    QString dateTime;
};

// Makes the table and info row of one data log. List entry i lands in RowCount i + 1 with ValId i
// + 100, so the third row carries 102. currPos is the slot written last: below lineCount it
// describes a ring that has wrapped, with the oldest row in the slot after it.
QString dataLogScript(int id, const QString &name, int lineCount, int currPos, const QList<Row> &rows)
{
    QString script = dataTable(id);
    // lineCount goes in twice, as the number of rows present and as the capacity, so these logs
    // are full rings.
    script += QStringLiteral("INSERT INTO DataLogFileInfo VALUES(%1,%2,%3,%3,%4,0,0);\n")
                  .arg(id).arg(sqlText(name)).arg(lineCount).arg(currPos);
    for (int i = 0; i < rows.size(); ++i)
        script += QStringLiteral("INSERT INTO dataLog_%1 VALUES(%2,%3,%4,1,%5,%6);\n")
                      .arg(id).arg(i + 1).arg(sqlText(rows.at(i).tag), sqlText(rows.at(i).value),
                                              sqlText(rows.at(i).dateTime)).arg(i + 100);
    return script;
}

// Row i + 1 holds i * 10 and i * 10 + 1 in its two tag columns, for example 10 and 11 in row 2, so
// a swapped column or row shows up in the comparison.
QString groupScript(int groupId, const QStringList &dateTimes)
{
    QString script = QStringLiteral("CREATE TABLE GroupLog_%1 (Id INTEGER PRIMARY KEY, DateTime TEXT, Tag_0 REAL, Tag_1 REAL);\n")
                         .arg(groupId);
    for (int i = 0; i < dateTimes.size(); ++i)
        script += QStringLiteral("INSERT INTO GroupLog_%1 VALUES(%2,%3,%4,%5);\n")
                      .arg(groupId).arg(i + 1).arg(sqlText(dateTimes.at(i))).arg(i * 10).arg(i * 10 + 1);
    return script;
}

// Rows 1 and 2 written at UTC+8, 3 and 4 at UTC+1, ten minutes apart from
// 10:00 UTC, with their key; the texts as each zone wrote them.
QString zonedRowsScript()
{
    // The key of row 1; each later row adds 600000 ms, which is ten minutes.
    const qint64 t0 = QDateTime(QDate(2026, 1, 1), QTime(10, 0), Qt::UTC).toMSecsSinceEpoch();
    // As plain text 11:20 sorts before 18:00 although it was written later. An exporter that
    // ordered or filtered by these texts would put rows 3 and 4 first.
    const char *const texts[] = { "18:00:00", "18:10:00", "11:20:00", "11:30:00" };
    // Both tables are created here with the extra UtcMs column instead of through the fixture's
    // helpers. CurrPos equals LineCount, so the rings are not wrapped and slot order is true
    // order.
    QString script = QStringLiteral("CREATE TABLE 'dataLog_1' (RowCount INTEGER PRIMARY KEY AUTOINCREMENT,TagName TEXT,"
                                    "Value TEXT,Validity INTEGER,DateTime TEXT,ValId INTEGER,UtcMs INTEGER);\n"
                                    "INSERT INTO DataLogFileInfo VALUES(1,'Tank',4,4,4,0,0);\n"
                                    "CREATE TABLE alarmLog_1 (RowCount INTEGER PRIMARY KEY AUTOINCREMENT,Text TEXT,"
                                    "Number INTEGER,Time TEXT,Date TEXT,State INTEGER,Category INTEGER,ClassId INTEGER,"
                                    "GroupId INTEGER,ConnectName TEXT,GradeId INTEGER,UtcMs INTEGER);\n"
                                    "INSERT INTO AlarmLogFileInfo VALUES(1,'Alarms',4,4,4,0,0);\n");
    for (int i = 0; i < 4; ++i) {
        const qint64 key = t0 + i * 600000;
        script += QStringLiteral("INSERT INTO dataLog_1 VALUES(%1,'A','%1',1,'2026-01-01 %2.000',5,%3);\n"
                                 "INSERT INTO alarmLog_1 VALUES(%1,'T',%1,'%2','2026-01-01',1,1,1,0,'PLC',-1,%3);\n")
                      .arg(i + 1)
                      .arg(QLatin1String(texts[i]))
                      .arg(key);
    }
    return script;
}

// Gives the raw text for checks that parsing would hide, such as whether an empty field is quoted.
// A file that cannot be opened gives a marker, which differs from an empty file.
QString file(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
}

} // namespace

class tst_LogCsvFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void quoting_data();
    void quoting();
    void dataLogInRingOrderWithGroups_data();
    void dataLogInRingOrderWithGroups();
    void startBoundDropsEarlierRowsAndGroupRows();
    void fileNames_data();
    void fileNames();
    void alarmTexts_data();
    void alarmTexts();
    void alarmFileLayout();
    void rowWiseLayout();
    void operationRecord();
    void fileSizeLimitKeepsPartialFile();
    void dayFilesPerDayWithGroupBlocks();
    void wrappedRingAppendsToDayFile();
    void exportWindow_data();
    void exportWindow();
    void retention();
    void unreadableAlarmDateGoesToEmptyDay();
    void readOnlyFolderFails();
    void directRowsMatchQueriedRows_data();
    void directRowsMatchQueriedRows();
    void zoneChangeKeepsTrueOrder_data();
    void zoneChangeKeepsTrueOrder();

private:
    QSqlDatabase openLog(const QString &script);
    void setProjectGroups(const QString &rows);
    ExportJob job() const;

    PanelRootDir *m_root = nullptr;
    QTemporaryDir *m_dir = nullptr;
    QString m_out;
    // A member because installing a translator does not hand over ownership: it has to live as
    // long as the tests that look up texts.
    QTranslator m_translator;
    // Counts on across tests and is not reset by cleanup, so a connection name is not used twice
    // in one run.
    int m_connection = 0;
    // The names of the connections opened by the current test, which cleanup removes.
    QStringList m_connections;
};

void tst_LogCsvFiles::initTestCase()
{
    // Translations of the alarm texts, compiled by lrelease from a .ts file.
    QTemporaryDir ts;
    // The two messages cover a plain translation and one that still holds a tag reference;
    // alarmTexts expects these to be treated differently.
    const QString source = ts.filePath(QStringLiteral("alarms.ts"));
    QFile tsFile(source);
    QVERIFY(tsFile.open(QIODevice::WriteOnly));
    tsFile.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n<TS version=\"2.1\" language=\"de\">\n"
                 "<context><name>ScreenScene</name>\n"
                 "<message><source>T_TankFull</source><translation>Tank voll</translation></message>\n"
                 "<message><source>T_Level</source><translation>Level &lt;Tag:Level&gt; hoch</translation></message>\n"
                 "</context>\n</TS>\n");
    // Closing flushes the buffered text, without which lrelease could read an incomplete file.
    tsFile.close();
    const QString qm = ts.filePath(QStringLiteral("alarms.qm"));
    // execute() returns the exit code, or a negative value if lrelease cannot be started or
    // crashes, so a missing tool fails here and not later in the alarm tests.
    QCOMPARE(QProcess::execute(QStringLiteral("lrelease"), { QStringLiteral("-silent"), source, QStringLiteral("-qm"), qm }), 0);
    QVERIFY(m_translator.load(qm));
    QCoreApplication::installTranslator(&m_translator);
}

void tst_LogCsvFiles::init()
{
    m_root = new PanelRootDir;
    m_dir = new QTemporaryDir;
    m_out = m_dir->filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(m_out));
}

void tst_LogCsvFiles::cleanup()
{
    // Runs after a failed test too, so a shifted clock does not leak into the next one.
    UtilsHelper::setTestClockOffset(0);
    // The test function has returned and its QSqlDatabase objects are gone, which removeDatabase()
    // needs. The connections are dropped before the folder that holds their files is deleted.
    for (const QString &name : qAsConst(m_connections))
        QSqlDatabase::removeDatabase(name);
    m_connections.clear();
    delete m_dir;
    delete m_root;
    m_dir = nullptr;
    m_root = nullptr;
}

// Builds a log database in the test's folder and opens it under a new name. File and connection
// share one number, as in log0.db and testlog0, so a test may open several.
QSqlDatabase tst_LogCsvFiles::openLog(const QString &script)
{
    const QString path = m_dir->filePath(QStringLiteral("log%1.db").arg(m_connection));
    const QString out = sqlite(path, logSchema() + script);
    // QCOMPARE returns without a value and cannot stand in a function that returns one, so a
    // script error is only printed; the test then fails on its own checks.
    if (!out.isEmpty())
        qWarning() << out;
    const QString name = QStringLiteral("testlog%1").arg(m_connection++);
    m_connections.append(name);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    db.open();
    return db;
}

// Makes the project database that maps group ids to names and tags. It may be called once per
// test, since file and connection names are fixed and a second CREATE TABLE would fail. A failed
// check here leaves this helper but not the calling test.
void tst_LogCsvFiles::setProjectGroups(const QString &rows)
{
    const QString path = m_dir->filePath(QStringLiteral("runtime.db"));
    QCOMPARE(sqlite(path, QStringLiteral("CREATE TABLE grouprecord (GroupId INTEGER, GroupName TEXT, TagName TEXT,"
                                         " RecordId INTEGER, SqlCreate TEXT);\n")
                              + rows),
             QString());
    m_connections.append(QStringLiteral("testproject"));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("testproject"));
    db.setDatabaseName(path);
    QVERIFY(db.open());
}

ExportJob tst_LogCsvFiles::job() const
{
    ExportJob job;
    job.path = m_out;
    // Tests without groups do not register this connection; their job keeps a default
    // QSqlDatabase, which is not valid.
    if (QSqlDatabase::contains(QStringLiteral("testproject")))
        job.projectDb = QSqlDatabase::database(QStringLiteral("testproject"));
    return job;
}

void tst_LogCsvFiles::quoting_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("plain") << "Tank" << "\"Tank\"";
    // Numbers are quoted like text, so a field's type does not show in the file.
    QTest::newRow("number") << "12" << "\"12\"";
    QTest::newRow("quotes doubled") << "He said \"hi\"" << "\"He said \"\"hi\"\"\"";
    QTest::newRow("comma kept inside") << "a,b" << "\"a,b\"";
    // An empty field gets no quotes, which leaves two commas side by side in a line.
    QTest::newRow("empty stays empty") << "" << "";
}

void tst_LogCsvFiles::quoting()
{
    QFETCH(QString, field);
    QFETCH(QString, quoted);
    QCOMPARE(CsvFormat::quoteCsvField(field), quoted);
}

void tst_LogCsvFiles::dataLogInRingOrderWithGroups_data()
{
    QTest::addColumn<int>("currPos");
    QTest::addColumn<QStringList>("order");
    // Slot 4 was written last, so slot 5 is the oldest: the file runs from 5 to 10 and then from 1
    // to 4.
    QTest::newRow("wrapped") << 4 << QStringList { "5", "6", "7", "8", "9", "10", "1", "2", "3", "4" };
    QTest::newRow("not wrapped") << 10 << QStringList { "1", "2", "3", "4", "5", "6", "7", "8", "9", "10" };
}

void tst_LogCsvFiles::dataLogInRingOrderWithGroups()
{
    QFETCH(int, currPos);
    QFETCH(QStringList, order);
    QList<Row> rows;
    // Values are i * 1.5, so row 6 holds 9; row 3 holds quotes instead, to check that they survive
    // writing and reading.
    for (int i = 1; i <= 10; ++i)
        rows.append({ QStringLiteral("Level"), i == 3 ? QStringLiteral("He said \"hi\"") : QString::number(i * 1.5),
                      QStringLiteral("2024-05-01 08:00:%1").arg(i, 2, 10, QLatin1Char('0')) });
    rows[5].tag.clear(); // an empty field between two others
    // The tag list is split at the comma and the blank before it stays, which is why the first
    // column title below is "hr 0 " with a trailing blank.
    setProjectGroups(QStringLiteral("INSERT INTO grouprecord VALUES(2,'Both','hr 0 ,hr 1',1,'');\n"));
    const QSqlDatabase db = openLog(dataLogScript(1, QStringLiteral("Tank"), 10, currPos, rows)
                                    + groupScript(2, { QStringLiteral("2024-05-01 08:00:00.250"), QStringLiteral("junk") }));

    QVERIFY(DataLogCsvFile::exportDataLogs(job(), db, 0, QStringLiteral("x"), QString(), QString()));
    const QString path = m_out + QStringLiteral("/Tank_local_x.csv");
    const QList<QStringList> csv = readCsv(path);
    // Ten head lines, ten data rows, then the group's blank line, name and column line, and its
    // two rows.
    QCOMPARE(csv.size(), 10 + 10 + 3 + 2);
    QCOMPARE(csv.at(0), QStringList { "#Tank" });
    QCOMPARE(csv.at(1), QStringList { " " });
    QCOMPARE(csv.at(2), QStringList { "#Column A:RowCount" });
    QCOMPARE(csv.at(9), (QStringList { "RowCount", "TagName", "Value", "Validity", "DateTime", "ValId" }));
    QStringList seen;
    for (int i = 10; i < 20; ++i)
        seen.append(csv.at(i).value(0));
    QCOMPARE(seen, order);
    const int third = order.indexOf(QStringLiteral("3")) + 10;
    QCOMPARE(csv.at(third), (QStringList { "3", "Level", "He said \"hi\"", "1", "2024-05-01 08:00:03", "102" }));
    // The cleared tag of row 6 has to appear as nothing between two commas; the parsed rows could
    // not tell this from a quoted empty text.
    QVERIFY(file(path).contains(QStringLiteral("\"6\",,\"9\",\"1\"")));
    QCOMPARE(csv.at(20), QStringList { " " });
    QCOMPARE(csv.at(21), QStringList { "Both" });
    QCOMPARE(csv.at(22), (QStringList { "Row", "DateTime", "hr 0 ", "hr 1" }));
    // The stored .250 is cut off, so group times are written to the second.
    QCOMPARE(csv.at(23), (QStringList { "1", "2024-05-01 08:00:00", "0", "1" }));
    QCOMPARE(csv.at(24), (QStringList { "2", "junk", "10", "11" })); // kept as stored
}

void tst_LogCsvFiles::startBoundDropsEarlierRowsAndGroupRows()
{
    // The second row lies exactly on the start bound and has to stay, while the one a second
    // earlier goes.
    const QList<Row> rows = { { "A", "1", "2024-04-30 23:59:59" }, { "A", "2", "2024-05-01 00:00:00" },
                              { "A", "3", "2024-05-02 10:00:00" } };
    setProjectGroups(QStringLiteral("INSERT INTO grouprecord VALUES(2,'G','A',1,'');\n"));
    const QSqlDatabase db = openLog(dataLogScript(1, QStringLiteral("Tank"), 3, 3, rows)
                                    + groupScript(2, { QStringLiteral("2024-04-30 12:00:00.000"),
                                                       QStringLiteral("2024-05-01 12:00:00.000") }));
    QVERIFY(DataLogCsvFile::exportDataLogs(job(), db, 0, QStringLiteral("b"), QStringLiteral("2024-05-01 00:00:00"), QString()));
    const QList<QStringList> csv = readCsv(m_out + QStringLiteral("/Tank_local_b.csv"));
    // Ten head lines, two data rows, the three lines that open the group block, and one group row.
    QCOMPARE(csv.size(), 10 + 2 + 3 + 1);
    QCOMPARE(csv.at(10).value(2), QStringLiteral("2"));
    QCOMPARE(csv.at(11).value(2), QStringLiteral("3"));
    QCOMPARE(csv.at(15).value(1), QStringLiteral("2024-05-01 12:00:00"));
}

void tst_LogCsvFiles::fileNames_data()
{
    QTest::addColumn<int>("location");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("expected"); // empty: the export fails and makes no file
    // The location number picks the middle part of the name: 0 gives local, 1 sd and 2 udisk.
    QTest::newRow("SD card, shift1") << 1 << "shift1" << "Tank_sd_shift1.csv";
    QTest::newRow("USB") << 2 << "x" << "Tank_udisk_x.csv";
    QTest::newRow("slash") << 0 << "a/b" << "";
    // Two dots contain no separator and still have to be refused as a file name.
    QTest::newRow("parent") << 0 << ".." << "";
    QTest::newRow("colon") << 0 << "a:b" << "";
}

void tst_LogCsvFiles::fileNames()
{
    QFETCH(int, location);
    QFETCH(QString, fileName);
    QFETCH(QString, expected);
    // Both logs are called Tank, so one expected name serves both exports. The alarm log has no
    // rows, yet a valid name still has to give a file.
    const QSqlDatabase db = openLog(dataLogScript(1, QStringLiteral("Tank"), 1, 1, { { "A", "1", "2024-05-01 08:00:00" } })
                                    + alarmTable(1) + QStringLiteral("INSERT INTO AlarmLogFileInfo VALUES(1,'Tank',0,10,0,0,0);\n"));
    QCOMPARE(DataLogCsvFile::exportDataLogs(job(), db, location, fileName, QString(), QString()), !expected.isEmpty());
    // The data export may have written the very name expected below. Emptying the folder makes the
    // listing prove something about the alarm export.
    QDir(m_out).removeRecursively();
    QDir().mkpath(m_out);
    QCOMPARE(AlarmLogCsvFile::exportAlarmLogs(job(), db, location, fileName), !expected.isEmpty());
    const QStringList files = QDir(m_out).entryList(QDir::Files);
    QCOMPARE(files, expected.isEmpty() ? QStringList() : QStringList { expected });
}

void tst_LogCsvFiles::alarmTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");
    const QString mark = QStringLiteral("A@POUND");
    // Puts the mark before each part, the first included, which is the form of a stored text that
    // refers to a translation.
    const auto ref = [&mark](const QStringList &parts) { return mark + parts.join(mark); };
    QTest::newRow("translated") << ref({ "3", "Tank full (75%)", "T_TankFull", "12", "1", "0" }) << "Tank voll";
    // The translation found for this key contains a tag reference, so the stored text with the
    // value already filled in is kept.
    QTest::newRow("tag reference") << ref({ "3", "Level 80", "T_Level", "13", "1", "0" }) << "Level 80";
    // Same parts as the first row except the last, where 1 instead of 0 keeps the stored text
    // although a translation exists.
    QTest::newRow("fixed text") << ref({ "3", "Tank full (75%)", "T_TankFull", "12", "1", "1" }) << "Tank full (75%)";
    QTest::newRow("unknown key") << ref({ "3", "Stored", "T_Nothing", "12", "1", "0" }) << "Stored";
    // This form has no sixth part and is translated all the same.
    QTest::newRow("type 2") << ref({ "2", "Tank full", "T_TankFull", "12", "1" }) << "Tank voll";
    // With fewer parts than its type needs, the text comes back unchanged, marks included.
    QTest::newRow("parts missing") << ref({ "3", "Tank full", "T_TankFull" }) << ref({ "3", "Tank full", "T_TankFull" });
    QTest::newRow("plain") << "Pump off" << "Pump off";
}

void tst_LogCsvFiles::alarmTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    QCOMPARE(CsvFormat::decodeAlarmText(text), written);
}

void tst_LogCsvFiles::alarmFileLayout()
{
    const QString text = QStringLiteral("A@POUND3A@POUNDTank full (75%)A@POUNDT_TankFullA@POUND12A@POUND1A@POUND0");
    // CurrPos 1 of two rows means that slot 2 is the older one, so the file has to start with row
    // 2. The last column, 7 in both rows, is not exported.
    const QSqlDatabase db = openLog(alarmTable(3) + QStringLiteral(
        "INSERT INTO AlarmLogFileInfo VALUES(3,'Alarms',2,10,1,0,0);\n"
        "INSERT INTO alarmLog_3 VALUES(1,%1,12,'8:05:00','2024-05-02',1,1,1,0,'PLC1',7);\n"
        "INSERT INTO alarmLog_3 VALUES(2,'Pump, \"A\"',13,'07:00:00','2024-05-01',3,2,2,1,'',7);\n").arg(sqlText(text)));
    int steps = 0;
    ExportJob exportJob = job();
    // Counts the calls of the job's callback; one per alarm row is expected, so two here.
    exportJob.alarmRowStep = [&steps] { ++steps; };
    QVERIFY(AlarmLogCsvFile::exportAlarmLogs(exportJob, db, 0, QStringLiteral("n")));
    QCOMPARE(steps, 2);
    const QList<QStringList> csv = readCsv(m_out + QStringLiteral("/Alarms_local_n.csv"));
    // An alarm file has 14 head lines, four more than a data file because it has four more columns
    // to describe.
    QCOMPARE(csv.size(), 16);
    QCOMPARE(csv.at(13).size(), 10);
    QCOMPARE(csv.at(14), (QStringList { "2", "Pump, \"A\"", "13", "07:00:00", "2024-05-01", "3", "2", "2", "1", "" }));
    // The stored 8:05:00 comes out padded as 08:05:00, and the coded text comes out translated.
    QCOMPARE(csv.at(15), (QStringList { "1", "Tank voll", "12", "08:05:00", "2024-05-02", "1", "1", "1", "0", "PLC1" }));
}

void tst_LogCsvFiles::rowWiseLayout()
{
    const QSqlDatabase db = openLog(dataLogScript(1, QStringLiteral("Tank"), 3, 3,
                                                  { { "A", "1", "2024-05-01 08:00:00" }, { "B", "2", "2024-05-01 08:00:00" },
                                                    { "A", "3", "2024-05-01 08:01:00" } }));
    QVERIFY(DataLogCsvFile::exportDataLogsForRows(job(), db, 0, QString(), QString()));
    const QStringList files = QDir(m_out).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    const QString path = m_out + QLatin1Char('/') + files.first();
    // This export takes no file name, so only the start of the name is checked.
    QVERIFY(files.first().startsWith(QLatin1String("Tank_local_")));
    const QList<QStringList> csv = readCsv(path);
    QCOMPARE(csv.at(3), (QStringList { "Row", "DateTime", "A", "B" }));
    QCOMPARE(csv.at(4), (QStringList { "0", "2024-05-01 08:00:00", "1", "2" }));
    QCOMPARE(csv.at(5), (QStringList { "1", "2024-05-01 08:01:00", "3", "" }));
    // The line number is written without quotes, unlike the other cells, and the missing B value
    // leaves nothing after the last comma.
    QVERIFY(file(path).contains(QStringLiteral("\n1,\"2024-05-01 08:01:00\",\"3\",\n")));
}

void tst_LogCsvFiles::operationRecord()
{
    const QString path = m_dir->filePath(QStringLiteral("op.db"));
    // LineCount is 2, so the third record is not part of the log although it is in the table.
    // Record 2 is dated a day before record 1.
    QCOMPARE(sqlite(path, QStringLiteral(
        "CREATE TABLE OperationRecordInfo (LineCount INTEGER,MaxCount INTEGER,CurrPos INTEGER,OldPos INTEGER);\n"
        "INSERT INTO OperationRecordInfo VALUES(2,100,2,0);\n"
        "CREATE TABLE 'OperationRecordTable'(RowCount INTEGER PRIMARY KEY AUTOINCREMENT,UserName TEXT,"
        "ComponentName TEXT,Date TEXT,Time TEXT,ActionDescription TEXT,ModifyTime TEXT);\n"
        "INSERT INTO OperationRecordTable VALUES(1,'admin','Button 1','2024-05-02','08:00:00','Pressed','2024-05-02 08:00:00');\n"
        "INSERT INTO OperationRecordTable VALUES(2,'op','Field','2024-05-01','07:00:00','Set \"5\"','2024-05-01 07:00:00');\n"
        "INSERT INTO OperationRecordTable VALUES(3,'x','beyond','2024-05-01','07:00:00','','2024-05-01 07:00:00');\n")),
             QString());
    m_connections.append(QStringLiteral("testop"));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("testop"));
    db.setDatabaseName(path);
    QVERIFY(db.open());

    QVERIFY(OperationRecordCsvFile::exportOperationRecords(job(), db));
    const QStringList files = QDir(m_out).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    const QList<QStringList> csv = readCsv(m_out + QLatin1Char('/') + files.first());
    // Three head lines and two records; the one beyond LineCount is left out.
    QCOMPARE(csv.size(), 5);
    QCOMPARE(csv.at(2), (QStringList { "UserName", "ComponentName", "Date", "Time", "ActionDescription" }));
    // Record 2 comes first because it is older: the records are ordered by time and not by
    // RowCount.
    QCOMPARE(csv.at(3).value(4), QStringLiteral("Set \"5\""));
    QCOMPARE(csv.at(4).value(0), QStringLiteral("admin"));

    // Clears the first export's file, so the listing shows the day files alone.
    QDir(m_out).removeRecursively();
    QDir().mkpath(m_out);
    QVERIFY(DayCsvFiles::exportOperationRecordsByDay(job(), db));
    QCOMPARE(QDir(m_out).entryList(QDir::Files),
             (QStringList { "OperationRecord_2024-05-01.csv", "OperationRecord_2024-05-02.csv" }));
}

void tst_LogCsvFiles::fileSizeLimitKeepsPartialFile()
{
    // Starts with an empty table; one recursive insert then fills it, and the info row is set to
    // match. A row takes at least 46 bytes in the file, so 20000 of them need over 900000 bytes,
    // far beyond the limit of 65536.
    QString script = dataLogScript(1, QStringLiteral("Tank"), 0, 0, {});
    script += QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<20000) "
                             "INSERT INTO dataLog_1 SELECT i,'Level',i,1,'2024-05-01 08:00:00',i FROM n;\n"
                             "UPDATE DataLogFileInfo SET LineCount=20000, CurrPos=20000;\n");
    const QSqlDatabase db = openLog(script);
    // as `prlimit --fsize` would: writes beyond 64 KiB fail (EFBIG, the signal ignored)
    struct rlimit previous;
    // The limit holds for the whole process, so the database is written before it is set.
    QVERIFY(getrlimit(RLIMIT_FSIZE, &previous) == 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error that the
    // exporter can report.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = previous;
    // Only the soft limit is lowered; with the hard limit left as it was, the old value can be set
    // again without special rights.
    limit.rlim_cur = 64 * 1024;
    QVERIFY(setrlimit(RLIMIT_FSIZE, &limit) == 0);
    const bool exported = DataLogCsvFile::exportDataLogs(job(), db, 0, QStringLiteral("full"), QString(), QString());
    // Limit and handler are put back before the result is checked, since a failing QVERIFY returns
    // at once and would leave both in force for later tests.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, oldHandler);
    QVERIFY(!exported);
    const QFileInfo partial(m_out + QStringLiteral("/Tank_local_full.csv"));
    QVERIFY(partial.exists());
    // What was written before the failure stays on disk, so a failed export may still leave a
    // file.
    QVERIFY(partial.size() > 0 && partial.size() <= 64 * 1024);
}

void tst_LogCsvFiles::dayFilesPerDayWithGroupBlocks()
{
    setProjectGroups(QStringLiteral("INSERT INTO grouprecord VALUES(2,'G2','A ,B',1,'');\n"
                                    "INSERT INTO grouprecord VALUES(3,'G3','A ,B',1,'');\n"));
    // The rows of 1 May are in slots 1 and 3 with one of 2 May between them, so a day's rows need
    // not be neighbours in the ring.
    const QSqlDatabase db = openLog(
        dataLogScript(1, QStringLiteral("Tank"), 3, 3,
                      { { "A", "1", "2024-05-01 08:00:00" }, { "A", "2", "2024-05-02 08:00:00" },
                        { "A", "3", "2024-05-01 09:00:00" } })
        + groupScript(2, { QStringLiteral("2024-05-01 08:00:00.000"), QStringLiteral("2024-05-02 08:00:00.000") })
        + groupScript(3, { QStringLiteral("2024-05-02 09:00:00.000") }));
    QVERIFY(DayCsvFiles::exportDataLogsByDay(job(), db, 0, 0, 0));
    QCOMPARE(QDir(m_out).entryList(QDir::Files), (QStringList { "Tank_local_2024-05-01.csv", "Tank_local_2024-05-02.csv" }));
    const QList<QStringList> first = readCsv(m_out + QStringLiteral("/Tank_local_2024-05-01.csv"));
    // Ten head lines, two data rows and a four-line block for G2. G3 has no row on this day and
    // gets no block, not even a title.
    QCOMPARE(first.size(), 10 + 2 + 4);
    QCOMPARE(first.at(0), QStringList { "#Tank" });
    QCOMPARE(first.at(10).value(2), QStringLiteral("1"));
    QCOMPARE(first.at(11).value(2), QStringLiteral("3"));
    QCOMPARE(first.at(13), QStringList { "G2" });
    QCOMPARE(first.at(15).value(1), QStringLiteral("2024-05-01 08:00:00"));
    const QList<QStringList> second = readCsv(m_out + QStringLiteral("/Tank_local_2024-05-02.csv"));
    QCOMPARE(second.size(), 10 + 1 + 4 + 4);
    QCOMPARE(second.at(0), QStringList { "#Tank" });
    QCOMPARE(second.at(12), QStringList { "G2" });
    QCOMPARE(second.at(16), QStringList { "G3" });
}

void tst_LogCsvFiles::wrappedRingAppendsToDayFile()
{
    // slots 3, 4 (older) then 1, 2: both ranges hold rows of 2 May
    const QSqlDatabase db = openLog(dataLogScript(1, QStringLiteral("Tank"), 4, 2,
                                                  { { "A", "3", "2024-05-02 10:00:00" }, { "A", "4", "2024-05-02 11:00:00" },
                                                    { "A", "1", "2024-05-02 08:00:00" }, { "A", "2", "2024-05-02 09:00:00" } }));
    QVERIFY(DayCsvFiles::exportDataLogsByDay(job(), db, 0, 0, 0));
    const QList<QStringList> csv = readCsv(m_out + QStringLiteral("/Tank_local_2024-05-02.csv"));
    // Ten head lines and four rows: the second range continues the file without writing the head
    // again.
    QCOMPARE(csv.size(), 14);
    QStringList values;
    for (int i = 10; i < 14; ++i)
        values.append(csv.at(i).value(2));
    QCOMPARE(values, (QStringList { "1", "2", "3", "4" }));
}

void tst_LogCsvFiles::exportWindow_data()
{
    QTest::addColumn<int>("exportDays");
    QTest::addColumn<QStringList>("files");
    // The window counts calendar days with today included, so 1 means from midnight of 10 May and
    // 2 from midnight of 9 May. The rows stored at exactly 00:00:00 have to be inside.
    QTest::newRow("today") << 1 << QStringList { "Tank_local_2024-05-10.csv" };
    QTest::newRow("two days") << 2 << QStringList { "Tank_local_2024-05-09.csv", "Tank_local_2024-05-10.csv" };
    // With 0 there is no window and each day in the log gets its file.
    QTest::newRow("all") << 0 << QStringList { "Tank_local_2024-05-08.csv", "Tank_local_2024-05-09.csv", "Tank_local_2024-05-10.csv" };
}

void tst_LogCsvFiles::exportWindow()
{
    QFETCH(int, exportDays);
    QFETCH(QStringList, files);
    // Moves the program's clock to noon of 10 May 2024, so the 13:00 row of that day lies in the
    // future.
    UtilsHelper::setTestClockOffset(QDateTime::currentDateTime().msecsTo(QDateTime(QDate(2024, 5, 10), QTime(12, 0))));
    const QSqlDatabase db = openLog(dataLogScript(1, QStringLiteral("Tank"), 4, 4,
                                                  { { "A", "1", "2024-05-08 23:00:00" }, { "A", "2", "2024-05-09 00:00:00" },
                                                    { "A", "3", "2024-05-10 00:00:00" }, { "A", "4", "2024-05-10 13:00:00" } }));
    QVERIFY(DayCsvFiles::exportDataLogsByDay(job(), db, 0, exportDays, 0));
    QCOMPARE(QDir(m_out).entryList(QDir::Files), files);
    // the row after now is left out of any window
    if (exportDays > 0)
        QCOMPARE(readCsv(m_out + QStringLiteral("/Tank_local_2024-05-10.csv")).size(), 11);
}

void tst_LogCsvFiles::retention()
{
    UtilsHelper::setTestClockOffset(QDateTime::currentDateTime().msecsTo(QDateTime(QDate(2024, 5, 10), QTime(12, 0))));
    // With seven days kept and today 10 May, 4 May is the oldest day that stays and 3 May goes. 11
    // May lies after today and goes too. The other names have no date, another location or another
    // form, and have to be left alone.
    for (const char *name : { "Tank_local_2024-05-03.csv", "Tank_local_2024-05-04.csv", "Tank_local_2024-05-11.csv",
                              "Tank_local_x.csv", "Tank_sd_2024-05-01.csv", "Other.txt" }) {
        QFile f(m_out + QLatin1Char('/') + QLatin1String(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // The name "ank" is the tail of "Tank". A search that did not compare names from their start
    // would take the files of one log for those of the other.
    const QSqlDatabase db = openLog(dataLogScript(1, QStringLiteral("ank"), 1, 1, { { "A", "1", "2024-05-10 08:00:00" } })
                                    + dataLogScript(2, QStringLiteral("Tank"), 1, 1, { { "A", "1", "2024-05-10 08:00:00" } }));
    QVERIFY(DayCsvFiles::exportDataLogsByDay(job(), db, 0, 0, 7));
    // Sorting by name is case-sensitive here, which puts the lower-case name last.
    QCOMPARE(QDir(m_out).entryList(QDir::Files, QDir::Name),
             (QStringList { "Other.txt", "Tank_local_2024-05-04.csv", "Tank_local_2024-05-10.csv", "Tank_local_x.csv",
                            "Tank_sd_2024-05-01.csv", "ank_local_2024-05-10.csv" }));
}

void tst_LogCsvFiles::unreadableAlarmDateGoesToEmptyDay()
{
    const QSqlDatabase db = openLog(alarmTable(1) + QStringLiteral(
        "INSERT INTO AlarmLogFileInfo VALUES(1,'Tank',2,10,2,0,0);\n"
        "INSERT INTO alarmLog_1 VALUES(1,'a',1,'08:00:00','garbage',1,1,1,0,'',0);\n"
        "INSERT INTO alarmLog_1 VALUES(2,'b',2,'08:00:00','2024-05-01',1,1,1,0,'',0);\n"));
    // A date that cannot be read does not lose the row: it goes to a file whose day part is empty.
    QVERIFY(DayCsvFiles::exportAlarmLogsByDay(job(), db, 0));
    QCOMPARE(QDir(m_out).entryList(QDir::Files), (QStringList { "Tank_local_.csv", "Tank_local_2024-05-01.csv" }));
    // 14 head lines and the one row with the unreadable date.
    QCOMPARE(readCsv(m_out + QStringLiteral("/Tank_local_.csv")).size(), 15);
}

void tst_LogCsvFiles::readOnlyFolderFails()
{
    // The alarm log is part of the fixture, but only the data log is exported here, once by day
    // and once as a whole.
    const QSqlDatabase db = openLog(dataLogScript(1, QStringLiteral("Tank"), 1, 1, { { "A", "1", "2024-05-01 08:00:00" } })
                                    + alarmTable(1) + QStringLiteral("INSERT INTO AlarmLogFileInfo VALUES(1,'Tank',0,10,0,0,0);\n"));
    QVERIFY(QFile::setPermissions(m_out, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    ExportJob readOnly = job();
    if (::geteuid() == 0) {
        // root writes into read-only folders: a medium that refuses files
        // looks the same to the writers as a folder below a plain file
        QFile plain(m_dir->filePath(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        readOnly.path = plain.fileName() + QStringLiteral("/LogRecord");
    }
    // Both results are kept until the folder is writable again; a check in between could return
    // early and leave it read-only.
    const bool data = DayCsvFiles::exportDataLogsByDay(readOnly, db, 0, 0, 0);
    const bool whole = DataLogCsvFile::exportDataLogs(readOnly, db, 0, QString(), QString(), QString());
    QFile::setPermissions(m_out, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(!data);
    QVERIFY(!whole);
}


void tst_LogCsvFiles::directRowsMatchQueriedRows_data()
{
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QString>("start");
    QTest::newRow("UTF-8") << "UTF-8" << QString();
    QTest::newRow("GBK") << "GBK" << QString();
    QTest::newRow("start bound") << "UTF-8" << "2024-05-01 08:00:02";
}

// The rows read straight from SQLite give the file, byte for byte, that the
// rows read through QSqlQuery give: cells of every storage class, quotes,
// text beyond ASCII and every date-time form.
void tst_LogCsvFiles::directRowsMatchQueriedRows()
{
    QFETCH(QString, codec);
    QFETCH(QString, start);
    // ValId takes both ends of the signed 64-bit range and a real too large for it. The date-times
    // include a T separator, unpadded numbers, plain junk, a bare number and NULL. Number
    // formatting is where the two ways of reading could most easily differ.
    const QSqlDatabase db = openLog(
        dataTable(1)
        + QStringLiteral(
            "INSERT INTO dataLog_1 VALUES(1,'Level','1.5',1,'2024-05-01 08:00:01',100);\n"
            "INSERT INTO dataLog_1 VALUES(2,'F\u00fcllstand \u6e29\u5ea6','say \"hi\", twice',0,'2024-05-01T08:00:02.500',-7);\n"
            "INSERT INTO dataLog_1 VALUES(3,NULL,0.1,1,'2024-5-1 8:0:3',NULL);\n"
            "INSERT INTO dataLog_1 VALUES(4,'',1.0,1,'junk',9223372036854775807);\n"
            "INSERT INTO dataLog_1 VALUES(5,42,-2.5e21,1,NULL,-9223372036854775808);\n"
            "INSERT INTO dataLog_1 VALUES(6,'x',X'4142',1,20240501,1e300);\n"
            "INSERT INTO dataLog_1 VALUES(7,'late','',1,'2024-05-01 08:00:09',0);\n"
            "CREATE TABLE GroupLog_2 (Id INTEGER PRIMARY KEY, DateTime TEXT, Tag_0 REAL, Tag_1 REAL, Note TEXT);\n"
            "INSERT INTO GroupLog_2 VALUES(1,'2024-05-01 08:00:00.250',0.25,1,'a\"b');\n"
            "INSERT INTO GroupLog_2 VALUES(2,'junk',NULL,1e-7,NULL);\n"
            "INSERT INTO GroupLog_2 VALUES(3,'2024-05-01 08:00:05',123456789.125,-0.0,'\u00e9');\n"
            "INSERT INTO GroupLog_2 VALUES(4,NULL,3,4,5);\n"));
    sqlite3 *handle = SqliteCsvRows::handleOf(db);
    QVERIFY(handle);
    const ExportTimeBounds bounds(start, QString());
    const QString table = LogCsvRows::dataTable(1);

    // Writes a head line, the seven data rows and the group rows through the chosen way into one
    // file and returns its bytes. Group rows are written only if the data rows succeeded. On
    // failure it returns a short marker text in place of the file.
    auto written = [&](const QString &name, bool direct) {
        const QString path = m_out + QLatin1Char('/') + name;
        CsvOutputFile out(codec, m_out);
        if (!out.open(path))
            return QByteArray("<not opened>");
        out.writeLine(QStringLiteral("#\u6e29 head"));
        int rows = 0;
        const bool ok = direct
            ? SqliteCsvRows::writeDataRows(job(), handle, table, QStringLiteral("*"), out, 0, 7, bounds)
                && SqliteCsvRows::writeGroupRows(job(), handle, GroupLogCsvFile::table(2), out, bounds, rows)
            : LogCsvRows::writeQueriedLogRows(job(), db, table, false, out, 0, 7, bounds)
                && GroupLogCsvFile::writeQueriedRows(job(), db, GroupLogCsvFile::table(2), out, bounds, rows);
        // close() stands first in the condition, so the file is closed even when writing the rows
        // has failed.
        if (!out.close(false) || !ok)
            return QByteArray("<failed>");
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    const QByteArray queried = written(QStringLiteral("queried.csv"), false);
    const QByteArray direct = written(QStringLiteral("direct.csv"), true);
    // Two failed runs would give equal markers and pass the comparison below, so the line count is
    // checked first: one head line, seven data rows and four group rows make 12, and the start
    // bound leaves 5.
    QVERIFY2(queried.count('\n') == (start.isEmpty() ? 12 : 5), queried.constData());
    QCOMPARE(direct, queried);
}

void tst_LogCsvFiles::zoneChangeKeepsTrueOrder_data()
{
    QTest::addColumn<int>("kind");   // 0 data ring, 1 data ring from 11:05, 2 data by day, 3 alarms
    QTest::addColumn<QStringList>("rows");
    const QStringList all { "1", "2", "3", "4" };
    QTest::newRow("data log") << 0 << all;
    // 11:05 at UTC+1 is 10:05 UTC. Row 1 at 10:00 UTC has to go although its text says 18:00, and
    // row 2 at 10:10 UTC stays.
    QTest::newRow("data log from 11:05 at UTC+1") << 1 << QStringList { "2", "3", "4" };
    QTest::newRow("data log by day") << 2 << all;
    QTest::newRow("alarm log") << 3 << all;
}

void tst_LogCsvFiles::zoneChangeKeepsTrueOrder()
{
    QFETCH(int, kind);
    QFETCH(QStringList, rows);
    // In this notation the sign is reversed: -1 means one hour ahead of UTC. The zone is set
    // before the clock is shifted below, because that shift is worked out in local time.
    const ScopedTimeZone zone("<+01>-1");
    const QSqlDatabase db = openLog(zonedRowsScript());
    QString path;
    if (kind == 0 || kind == 1) {
        QVERIFY(DataLogCsvFile::exportDataLogs(job(), db, 0, QStringLiteral("z"),
                                               kind == 1 ? QStringLiteral("2026-01-01 11:05:00") : QString(), QString()));
        path = m_out + QStringLiteral("/Tank_local_z.csv");
    } else if (kind == 2) {
        UtilsHelper::setTestClockOffset(QDateTime::currentDateTime().msecsTo(QDateTime(QDate(2026, 1, 1), QTime(12, 0))));
        QVERIFY(DayCsvFiles::exportDataLogsByDay(job(), db, 0, 0, 0));
        path = m_out + QStringLiteral("/Tank_local_2026-01-01.csv");
    } else {
        QVERIFY(AlarmLogCsvFile::exportAlarmLogs(job(), db, 0, QStringLiteral("z")));
        path = m_out + QStringLiteral("/Alarms_local_z.csv");
    }
    const QList<QStringList> csv = readCsv(path);
    // The number of head lines, which is also the index of the first row.
    const int header = kind == 3 ? 14 : 10;
    QCOMPARE(csv.size(), header + rows.size());
    // The times are instants at the zone now, which the header names.
    QCOMPARE(csv.at(kind == 3 ? 5 : 6), QStringList { kind == 3 ? "#Column D:Time(UTC+01:00)" : "#Column E:DateTime(UTC+01:00)" });
    QStringList seen;
    for (int i = header; i < csv.size(); ++i) {
        const QStringList &row = csv.at(i);
        seen.append(row.value(0));
        // Row n was written (n - 1) * 10 minutes after 10:00 UTC, which is 11:00 here. Row 1,
        // stored as 18:00:00, has to come out as 11:00:00, and row 4 as 11:30:00.
        const QString at = QStringLiteral("11:%1:00").arg(row.value(0).toInt() * 10 - 10, 2, 10, QLatin1Char('0'));
        // An alarm row keeps time and date in two cells, time first, while a data row has them in
        // one.
        if (kind == 3)
            QCOMPARE(row.value(3) + QLatin1Char(' ') + row.value(4), at + QStringLiteral(" 2026-01-01"));
        else
            QCOMPARE(row.value(4), QStringLiteral("2026-01-01 ") + at);
    }
    QCOMPARE(seen, rows);
}

// A core application is enough, as the tests show nothing on screen; the translator is installed
// on it.
QTEST_GUILESS_MAIN(tst_LogCsvFiles)
#include "tst_LogCsvFiles.moc"
