// A history area of 25 rows over a group log of many records (500,000 by
// default): the live page refresh (HistoryCellItem::runQuery) and a history
// query (condition 12.5, every third record) until its status 4, each beside
// the same statement through a bare forward-only QSqlQuery that copies the
// rows to strings. Goals: at most 1.5 x bare + 100 ms each; resident growth
// at most 20 MB.
//
//   bench_report_history [rows]
#include "HistoryCellItem.h"
#include "HistorySqlBuilder.h"
#include "ReportManage.h"
#include "ReportTagAccess.h"
#include "../common/LoadAverage.h"
#include "../common/ProcessMemory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Odd, so the median is a turn that was really measured: v[9 / 2] is the fifth of nine sorted
// times.
constexpr int kTurns = 9;
constexpr int kStatusTag = 20;

// Hands the manager its tags without a real tag store: reads give an empty value, plain writes are
// dropped, and only the latest status is kept. Any group number leads to the same log file, so
// path must be set before the first query runs.
class BenchTags : public ReportTagAccess
{
public:
    QVariant value(int) const override { return QVariant(); }
    int dataType(int tagId) const override { return tagId == 9 ? 8 : 4; }
    void write(int, const QVariant &) override {}
    void writeStatus(int, const QVariant &value) override
    {
        // Pairs with the lock main() takes when it prints lastStatus.
        QMutexLocker lock(&mutex);
        lastStatus = value.toInt();
    }
    QString groupLogFile(int) const override { return path; }
    mutable QMutex mutex;
    // Still -1 at the end if no status was ever written.
    int lastStatus = -1;
    QString path;
};

// Builds the log that both roads read: one group table, and one index row that tells how far it is
// filled.
bool writeLog(const QString &path, int rows)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
    db.setDatabaseName(path);
    if (!db.open())
        return false;
    QSqlQuery q(db);
    q.exec(QStringLiteral("CREATE TABLE 'GroupLog_3' (Id INTEGER PRIMARY KEY,DateTime TEXT  ,tag_9 TEXT,tag_5 TEXT)"));
    q.exec(QStringLiteral("CREATE TABLE GroupLogCurIndex (Id INTEGER PRIMARY KEY AUTOINCREMENT, TabName TEXT, "
                          "RowCount INTEGER, CurrentRow INTEGER)"));
    // One transaction around all the inserts; otherwise SQLite would commit each row by itself and
    // the default log would take far longer to write.
    db.transaction();
    q.prepare(QStringLiteral("INSERT INTO GroupLog_3 (DateTime,tag_9,tag_5) values (?,?,?)"));
    const QDateTime first(QDate(2024, 1, 1), QTime(0, 0));
    for (int i = 0; i < rows; ++i) {
        // Row i lies i seconds after the start, so 500,000 rows end at 2024-01-06 18:53:19. The
        // fixed-width text sorts in time order.
        q.addBindValue(first.addSecs(i).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")));
        // Runs from 0 to 24.5 in steps of 0.5. The value 12.5 comes at i % 50 == 25, once in 50
        // rows, which makes 10,000 records of 500,000.
        q.addBindValue((i % 50) * 0.5);
        q.addBindValue(i % 7);
        q.exec();
    }
    q.prepare(QStringLiteral("INSERT INTO GroupLogCurIndex (TabName,RowCount,CurrentRow) values ('GroupLog_3',?,?)"));
    q.addBindValue(rows);
    // Ids run from 1 to rows, so this is one past the last record. main() passes the same number
    // to pageSql().
    q.addBindValue(rows + 1);
    q.exec();
    db.commit();
    db.close();
    return true;
}

// Takes a copy, so the caller's times keep their turn order. The vector must not be empty.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Milliseconds of the bare road: the statement through a forward-only query, rows copied to strings.
double bareRun(const QString &path, const HistorySql &sql)
{
    // Started before the connection is looked up, so the first run also pays for opening the file;
    // later runs find "bare" already open, and the median keeps that one turn from setting the
    // figure.
    QElapsedTimer timer;
    timer.start();
    // The false keeps Qt from opening the connection here; the read-only option takes effect only
    // if it is set before open().
    QSqlDatabase db = QSqlDatabase::database(QStringLiteral("bare"), false);
    if (!db.isValid()) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bare"));
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    }
    if (!db.isOpen())
        db.open();
    // The values are not used: the index lookup is here for its share of the time.
    QSqlQuery index(db);
    index.exec(QStringLiteral("select CurrentRow,RowCount from GroupLogCurIndex where TabName = 'GroupLog_3'"));
    index.next();
    QSqlQuery query(db);
    // Has to be set before the statement runs; it spares Qt from caching rows already passed.
    query.setForwardOnly(true);
    query.prepare(sql.text);
    for (const QVariant &value : sql.values)
        query.addBindValue(value);
    query.exec();
    QVector<QStringList> rows;
    while (query.next()) {
        QStringList row;
        for (int c = 0; c < 4; ++c)
            row.append(query.value(c).toString());
        rows.append(row);
    }
    return timer.nsecsElapsed() / 1e6;
}

// With a bare time of 20 ms the panel may take 1.5 x 20 + 100 = 130 ms. The 0.001 floor only keeps
// the printed ratio from dividing by zero and has no part in the goal.
void report(const char *what, double panel, double bare)
{
    const bool met = panel <= 1.5 * bare + 100.0;
    std::printf("%s: panel %.2f ms, bare %.2f ms, ratio %.2f\ngoal (<= 1.5 x bare + 100 ms): %s\n", what, panel, bare,
                panel / std::max(bare, 0.001), met ? "met" : "missed");
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Text that is not a number gives 0 and so ends up as 100 rows.
    const int rows = argc > 1 ? std::max(100, atoi(argv[1])) : 500000;
    QTemporaryDir dir;
    BenchTags tags;
    tags.path = dir.filePath(QStringLiteral("group.db"));
    if (!writeLog(tags.path, rows)) {
        std::fprintf(stderr, "cannot write the log\n");
        return 1;
    }
    // Taken after the log is written, so that building it does not count as growth.
    const long residentBefore = residentKib();

    HistoryCellDefinition area;
    area.groupNumber = 3;
    area.firstRow = 1;
    area.blockRows = 25;
    area.blockColumns = 3;
    area.ascending = 1;
    for (int i = 0; i < 3; ++i) {
        HistoryColumn column;
        // Tags 9 and 5 are the ones with columns in the log, tag_9 and tag_5.
        column.tagId = i == 0 ? -1 : (i == 1 ? 9 : 5);
        column.position = quint16(i);
        area.columns.append(column);
    }
    ReportTemplate grid;
    // Rows 0 to 26 hold the 25-row block that starts at row 1.
    grid.rowCount = 27;
    grid.columnCount = 3;
    for (int r = 0; r < grid.rowCount; ++r) {
        grid.rowHeights.append(20);
        for (int c = 0; c < grid.columnCount; ++c) {
            ReportCellDefinition cell;
            cell.row = r;
            cell.column = c;
            grid.cells.append(cell);
        }
    }
    for (int c = 0; c < grid.columnCount; ++c)
        grid.columnWidths.append(80);
    grid.history.append(area);
    ReportManage manager;
    manager.setTagAccess(&tags);
    manager.init(1, grid);
    // first() needs a list that is not empty, so the area has to be in the grid before init().
    HistoryCellItem *cell = manager.historyCells().first();
    // Built from the same area and manager, so that the bare road gets its statements from the
    // same definition.
    const HistorySqlBuilder builder(area, {}, &manager);

    std::vector<double> panelPage;
    std::vector<double> barePage;
    for (int turn = 0; turn < kTurns; ++turn) {
        QElapsedTimer timer;
        timer.start();
        cell->runQuery(0);
        panelPage.push_back(timer.nsecsElapsed() / 1e6);
        barePage.push_back(bareRun(tags.path, builder.pageSql(rows + 1, 0, QDateTime::currentDateTime())));
        std::printf("page turn %d: panel %.2f ms, bare %.2f ms, load %.1f\n", turn + 1, panelPage.back(),
                    barePage.back(), loadAverageNow());
    }
    report("25-row page refresh", median(panelPage), median(barePage));

    // Feeds the bare statement only; the panel gets its values through setQuery() below. The two
    // end times differ by one second, and both lie far past the last record of a default log.
    HistoryQueryParameters query;
    query.condition = QStringLiteral("12.5");
    query.start = QStringLiteral("2024-01-01 00:00:00");
    query.end = QStringLiteral("2024-12-31 00:00:00");
    query.samplingStep = 3;
    query.conditionTagId = 9;
    std::vector<double> panelQuery;
    std::vector<double> bareQuery;
    for (int turn = 0; turn < 3; ++turn) {
        QElapsedTimer timer;
        timer.start();
        cell->setQuery(query.condition, query.start, QStringLiteral("2024-12-30 23:59:59"), query.samplingStep,
                       query.conditionTagId, kStatusTag, true);
        cell->setQueued(false);
        cell->refresh();
        panelQuery.push_back(timer.nsecsElapsed() / 1e6);
        bareQuery.push_back(bareRun(tags.path, builder.querySql(query, rows, QDateTime::currentDateTime())));
        std::printf("query turn %d: panel %.2f ms, bare %.2f ms, load %.1f\n", turn + 1, panelQuery.back(),
                    bareQuery.back(), loadAverageNow());
    }
    {
        QMutexLocker lock(&tags.mutex);
        std::printf("query status %d, %d records\n", tags.lastStatus, cell->resultRecords());
    }
    report("history query to status 4", median(panelQuery), median(bareQuery));
    // Whole megabytes, rounded down: 21,000 KiB counts as 20 and meets the goal. The bare road's
    // memory is included, as both run in this process.
    const long growth = (residentKib() - residentBefore) / 1024;
    std::printf("resident growth %ld MB\ngoal (<= 20 MB): %s\n", growth, growth <= 20 ? "met" : "missed");
    printLoadAverage();
    // Done while the application object still exists and before the temporary folder is removed.
    HistoryCellItem::closeConnections();
    return 0;
}
