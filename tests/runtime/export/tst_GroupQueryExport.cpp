/*
 * Runs the group query export on a small log database and checks which rows reach the CSV file.
 * The log and project databases are built once by initTestCase and stay open as named connections
 * for the whole run, while init empties the output folder for each test. Most tests fill a Query
 * and pass it to exported(), which runs the export, reports its success and parses the file it
 * wrote; block() then cuts one group's rows out of the result. The last test calls groupQuery()
 * and decimalPlaces() directly, without a file.
 */
#include "ExportJob.h"
#include "GroupQueryExport.h"
#include "LogFixture.h"
#include "PanelRootDir.h"

#include <QDir>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace LogFixture;

namespace {

// Group 2 holds Tag_5 values around 12.5 and one 7; group 3 seven rows of 7.
QString logScript()
{
    QString script = dataTable(1);
    script += QStringLiteral("INSERT INTO DataLogFileInfo VALUES(1,'Tank',2,2,2,0,0);\n");
    script += QStringLiteral("INSERT INTO dataLog_1 VALUES(1,'Level','3',1,'2024-05-01 08:00:00',1);\n");
    script += QStringLiteral("INSERT INTO dataLog_1 VALUES(2,'Level','4',1,'2024-05-01 09:00:00',2);\n");
    for (int group : { 2, 3 })
        script += QStringLiteral("CREATE TABLE GroupLog_%1 (Id INTEGER PRIMARY KEY, DateTime TEXT, Tag_5 REAL, Tag_6 REAL);\n")
                      .arg(group);
    // Row i + 1 gets minute i + 1, so 12.4 is stored at 08:01 and the lone 7 at 08:06; a start
    // time can cut off the low value.
    const double values[] = { 12.4, 12.45, 12.5, 12.59, 12.6, 7 };
    for (int i = 0; i < 6; ++i)
        script += QStringLiteral("INSERT INTO GroupLog_2 VALUES(%1,'2024-05-01 08:0%1:00',%2,%1);\n").arg(i + 1).arg(values[i]);
    for (int i = 1; i <= 7; ++i)
        script += QStringLiteral("INSERT INTO GroupLog_3 VALUES(%1,'2024-05-01 10:0%1:00',7,%1);\n").arg(i);
    return script;
}

} // namespace

// The query export of the group logs on a log database made by the sqlite3
// program, the files read back by Python's csv module.
class tst_GroupQueryExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void queries_data();
    void queries();
    void reportHeaderTitles();
    void nothingFoundLeavesNoFile();
    void reportQueryWithoutMarkLeavesGroupOut();

private:
    QList<QStringList> exported(const GroupQueryExport::Query &query, bool *ok);
    static QList<QStringList> block(const QList<QStringList> &rows, const QString &group);

    // Holds both database files, so it lives as long as the class and not just for one test.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PanelRootDir> m_root;
    QString m_out;
};

void tst_GroupQueryExport::initTestCase()
{
    m_dir = std::make_unique<QTemporaryDir>();
    const QString log = m_dir->filePath(QStringLiteral("log.db"));
    QCOMPARE(sqlite(log, logSchema() + logScript()), QString());
    const QString project = m_dir->filePath(QStringLiteral("runtime.db"));
    QCOMPARE(sqlite(project, QStringLiteral("CREATE TABLE grouprecord (GroupId INTEGER, GroupName TEXT, TagName TEXT,"
                                            " RecordId INTEGER, SqlCreate TEXT);\n"
                                            "INSERT INTO grouprecord VALUES(2,'Mix','Speed ,Level',1,'');\n"
                                            "INSERT INTO grouprecord VALUES(3,'Batch','Speed ,Level',1,'');\n")),
             QString());
    // The connection outlives this object under its name, and exported() fetches it again by that
    // name.
    QSqlDatabase logDb = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("querylog"));
    logDb.setDatabaseName(log);
    QVERIFY(logDb.open());
    QSqlDatabase projectDb = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("queryproject"));
    projectDb.setDatabaseName(project);
    QVERIFY(projectDb.open());
}

void tst_GroupQueryExport::init()
{
    m_root = std::make_unique<PanelRootDir>();
    m_out = m_dir->filePath(QStringLiteral("out"));
    // exported() accepts exactly one file in the folder, so one left by an earlier test would make
    // it return no rows.
    QDir(m_out).removeRecursively();
    QVERIFY(QDir().mkpath(m_out));
}

void tst_GroupQueryExport::cleanup()
{
    m_root.reset();
}

void tst_GroupQueryExport::cleanupTestCase()
{
    QSqlDatabase::removeDatabase(QStringLiteral("querylog"));
    QSqlDatabase::removeDatabase(QStringLiteral("queryproject"));
}

// ok gets the export's own result. The rows are empty unless exactly one file was written, so a
// test for failure has to look at ok and the folder.
QList<QStringList> tst_GroupQueryExport::exported(const GroupQueryExport::Query &query, bool *ok)
{
    ExportJob job;
    job.path = m_out;
    job.projectDb = QSqlDatabase::database(QStringLiteral("queryproject"));
    *ok = GroupQueryExport::exportDataLogsByQuery(job, QSqlDatabase::database(QStringLiteral("querylog")), 0, query);
    const QStringList files = QDir(m_out).entryList(QDir::Files);
    if (files.size() != 1)
        return {};
    return readCsv(QDir(m_out).filePath(files.first()));
}

// The rows of a group's block, without its column line.
QList<QStringList> tst_GroupQueryExport::block(const QList<QStringList> &rows, const QString &group)
{
    QList<QStringList> found;
    bool inside = false;
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList &row = rows.at(i);
        // A row of a single blank opens a block. If the wanted group's name follows, i skips the
        // name and the column line, and the loop's own step lands on the first data row: blank at
        // 5, data from 8. For another group i stays put, and the rows after it are passed over
        // because inside is false.
        if (row == QStringList { QStringLiteral(" ") }) {
            inside = i + 1 < rows.size() && rows.at(i + 1) == QStringList { group };
            i += inside ? 2 : 0;
            continue;
        }
        if (inside)
            found.append(row);
    }
    return found;
}

void tst_GroupQueryExport::queries_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("interval");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("reportSql");
    QTest::addColumn<QStringList>("mixIds");
    QTest::addColumn<QStringList>("batchIds");
    const QStringList none;
    const QStringList all7 { "1", "2", "3", "4", "5", "6", "7" };
    QTest::newRow("a 5, v 7") << "7" << 0 << "" << "" << QStringList { "6" } << all7;
    // 12.45, 12.5 and 12.59 all match 12.5 while 12.6 does not, so this value stands for a range.
    // Row 1 with 12.4 lies before the start time.
    QTest::newRow("v 12.5 from s") << "12.5" << 0 << "2024-05-01 08:02:00" << "" << QStringList { "2", "3", "4" } << none;
    // Sampling counts the matching rows within each group: Batch keeps its 1st, 4th and 7th match,
    // and Mix keeps row 6, its first.
    QTest::newRow("n 3 of 7 rows") << "7" << 3 << "" << "" << QStringList { "6" } << QStringList { "1", "4", "7" };
    // An interval of -1 also lifts the value condition, since Mix gives its 12.x rows although 7
    // is asked for.
    QTest::newRow("n -1: every row") << "7" << -1 << "" << ""
                                     << QStringList { "1", "2", "3", "4", "5", "6" } << all7;
    // The query names GroupLog_3, so Mix drops out. Its DESC does not show in the file, where the
    // ids are expected in ascending order.
    QTest::newRow("report query: its group only")
        << "7" << 0 << "" << "select DateTime ,Tag_6 ,Tag_5 from GroupLog_3 where id > 0 and ## order by DateTime DESC"
        << none << all7;
    QTest::newRow("quote in the value") << "1' or '1'='1" << 0 << "" << "" << none << none;
}

void tst_GroupQueryExport::queries()
{
    QFETCH(QString, value);
    QFETCH(int, interval);
    QFETCH(QString, start);
    QFETCH(QString, reportSql);
    QFETCH(QStringList, mixIds);
    QFETCH(QStringList, batchIds);
    GroupQueryExport::Query query;
    query.tagId = 5;
    query.value = value;
    query.sampleInterval = interval;
    query.start = start;
    query.reportSql = reportSql;
    bool ok = false;
    const QList<QStringList> rows = exported(query, &ok);
    // Success needs a row from at least one group; the two rows of the data log do not count on
    // their own.
    QCOMPARE(ok, !mixIds.isEmpty() || !batchIds.isEmpty());
    if (!ok) {
        QVERIFY(QDir(m_out).entryList(QDir::Files).isEmpty());
        return;
    }
    QCOMPARE(rows.value(0), QStringList { QStringLiteral("#Tank") });
    QStringList mix;
    for (const QStringList &row : block(rows, QStringLiteral("Mix")))
        mix << row.value(0);
    QStringList batch;
    for (const QStringList &row : block(rows, QStringLiteral("Batch")))
        batch << row.value(0);
    QCOMPARE(mix, mixIds);
    QCOMPARE(batch, batchIds);
}

void tst_GroupQueryExport::reportHeaderTitles()
{
    GroupQueryExport::Query query;
    query.tagId = 5;
    query.value = QStringLiteral("7");
    query.sampleInterval = 0;
    // The history cell's form: the leading DateTime becomes the row id, the
    // date-time column of the header is the second.
    query.reportSql = QStringLiteral("select DateTime ,DateTime ,Tag_6 ,Tag_5 from GroupLog_3 where id > 0 and ## order by DateTime DESC");
    // One entry per selected column: the empty one becomes Row, -1 becomes DateTime, and the other
    // two are used as titles.
    query.reportHeader = QStringLiteral(",-1,Speed,Level");
    bool ok = false;
    const QList<QStringList> rows = exported(query, &ok);
    QVERIFY(ok);
    const int head = rows.indexOf(QStringList { QStringLiteral("Batch") });
    QVERIFY(head > 0);
    QCOMPARE(rows.value(head + 1), (QStringList { "Row", "DateTime", "Speed", "Level" }));
    // Ascending, the date-time column in its place, the data rows before.
    QCOMPARE(rows.value(head + 2), (QStringList { "1", "2024-05-01 10:01:00", "1", "7" }));
    // Cell 1 is the tag name of the first data row, so data starts right below the #Tank line,
    // without column descriptions.
    QCOMPARE(rows.value(1).value(1), QStringLiteral("Level"));
}

void tst_GroupQueryExport::nothingFoundLeavesNoFile()
{
    GroupQueryExport::Query query;
    query.tagId = 5;
    query.value = QStringLiteral("99");
    query.sampleInterval = 0;
    // Starts as true, so the check below passes only if the export itself reports the failure.
    bool ok = true;
    exported(query, &ok);
    QVERIFY(!ok);
    QVERIFY(QDir(m_out).entryList(QDir::Files).isEmpty());
}

void tst_GroupQueryExport::reportQueryWithoutMarkLeavesGroupOut()
{
    GroupQueryExport::Query query;
    query.tagId = 5;
    query.value = QStringLiteral("7");
    query.sampleInterval = 0;
    QString sql;
    QVariantList values;
    query.reportSql = QStringLiteral("select DateTime ,Tag_5 from GroupLog_3 where id > 0 order by DateTime");
    // Without the ## mark there is no place for the value condition, so the query is refused.
    QVERIFY(!GroupQueryExport::groupQuery(query, QStringLiteral("GroupLog_3"), &sql, &values));
    // The mark is present here, but a second statement after the semicolon is refused as well.
    query.reportSql = QStringLiteral("select DateTime ,Tag_5 from GroupLog_3 where id > 0 and ##; drop table x");
    QVERIFY(!GroupQueryExport::groupQuery(query, QStringLiteral("GroupLog_3"), &sql, &values));
    query.reportSql = QStringLiteral("select DateTime ,Tag_5 from GroupLog_3 where id > 0 and ## order by DateTime");
    // A report query is refused for a table other than the one it names.
    QVERIFY(!GroupQueryExport::groupQuery(query, QStringLiteral("GroupLog_2"), &sql, &values));
    QVERIFY(GroupQueryExport::groupQuery(query, QStringLiteral("GroupLog_3"), &sql, &values));
    // The leading DateTime has become id, and ## the condition with a placeholder; the value
    // travels separately in the list. The text 7 has no decimals and gives a plain equality.
    QCOMPARE(sql, QStringLiteral("select id ,Tag_5 from GroupLog_3 where id > 0 and  Tag_5 = ?  order by DateTime"));
    QCOMPARE(values, QVariantList { QStringLiteral("7") });
    // Trailing zeros count as decimals.
    QCOMPARE(GroupQueryExport::decimalPlaces(QStringLiteral("12.50")), 2);
    QCOMPARE(GroupQueryExport::decimalPlaces(QStringLiteral("12")), 0);
}

QTEST_MAIN(tst_GroupQueryExport)
#include "tst_GroupQueryExport.moc"
