#include "LogTrendColumns.h"

#include "HMIFunctionType.h"
#include "SqliteCsvRows.h"
#include "SqliteStatement.h"
#include "TrendTime.h"
#include "UtilsHelper.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QSqlDatabase>
#include <QStringList>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include <sqlite3.h>

namespace {

// A log time text is 23 bytes; longer ones are kept cut (they read as no time).
constexpr int kStampBytes = 32;
constexpr int kRowsBetweenStopChecks = 4096;
// Fewer rows than this are not worth a second thread.
constexpr qint64 kSplitRows = 4096;

// One tag's rows in one column. First and last are the lowest and highest
// (time, row number): the order the time index gives rows of one time.
struct Cell
{
    int count = 0;
    bool valued = false;
    double lowest = 0;
    double highest = 0;
    char first[kStampBytes];
    int firstSize = 0;
    qint64 firstRow = 0;
    double firstValue = 0;
    char last[kStampBytes];
    int lastSize = 0;
    qint64 lastRow = 0;
    double lastValue = 0;
};

// A span of row numbers, both ends included.
struct RowRange
{
    qint64 first = 0;
    qint64 last = -1;
    qint64 size() const { return last - first + 1; }
};

// Text order as SQLite compares the stored times (bytes, then length).
int compareStamp(const char *text, int size, const char *other, int otherSize)
{
    const int common = qMin(size, otherSize);
    const int order = common > 0 ? std::memcmp(text, other, size_t(common)) : 0;
    return order != 0 ? order : size - otherSize;
}

int compareStamp(const char *text, int size, const QByteArray &other)
{
    return compareStamp(text, size, other.constData(), other.size());
}

// Orders two rows as the time index does: by time, then by row number.
int compareRow(const char *text, int size, qint64 row, const char *other, int otherSize, qint64 otherRow)
{
    const int order = compareStamp(text, size, other, otherSize);
    return order != 0 ? order : (row < otherRow ? -1 : row > otherRow ? 1 : 0);
}

int copyStamp(char *to, const char *text, int size)
{
    const int kept = qMin(size, kStampBytes);
    std::memcpy(to, text, size_t(kept));
    return kept;
}

qint64 secondsOf(const char *text, int size)
{
    const QString stamp = QString::fromLatin1(text, size);
    return TrendTime::parseLogSeconds(stamp.constData(), stamp.size());
}

// The window's columns as time texts: a row belongs to the first column
// whose end lies after its time; rows before the window's start or after
// its end text belong to none.
class ColumnBounds
{
public:
    ColumnBounds(qint64 fromMs, qint64 stepMs, int count, const QString &endText)
        : m_from(TrendTime::format(fromMs).toUtf8())
        , m_end(endText.toUtf8())
    {
        m_uppers.reserve(size_t(count));
        for (int c = 0; c < count; ++c)
            m_uppers.push_back(TrendTime::format(fromMs + (qint64(c) + 1) * stepMs).toUtf8());
    }

    const QByteArray &from() const { return m_from; }
    const QByteArray &end() const { return m_end; }
    int count() const { return int(m_uppers.size()); }

    bool contains(const char *text, int size) const
    {
        return compareStamp(text, size, m_from) >= 0 && compareStamp(text, size, m_end) <= 0;
    }

    // Rows mostly come in time order: the column of the row before is tried
    // first, then the next one, then all are searched.
    int columnOf(const char *text, int size, int *hint) const
    {
        if (!contains(text, size))
            return -1;
        const int n = count();
        for (int c = *hint; c < n && c <= *hint + 1; ++c) {
            if (inColumn(text, size, c))
                return *hint = c;
        }
        const auto above = std::partition_point(m_uppers.begin(), m_uppers.end(), [&](const QByteArray &upper) {
            return compareStamp(text, size, upper) >= 0;
        });
        if (above == m_uppers.end())
            return -1;
        return *hint = int(above - m_uppers.begin());
    }

private:
    bool inColumn(const char *text, int size, int c) const
    {
        return compareStamp(text, size, m_uppers[size_t(c)]) < 0
            && (c == 0 || compareStamp(text, size, m_uppers[size_t(c) - 1]) >= 0);
    }

    QByteArray m_from;
    QByteArray m_end;
    std::vector<QByteArray> m_uppers;
};

// One tag's rows of every column: cells[column * tags + tag].
class Grid
{
public:
    Grid(int columns, int tags)
        : m_tags(tags)
        , m_cells(size_t(columns) * size_t(tags))
    {
    }

    void add(int column, int tag, const char *text, int size, qint64 row, bool valued, double value)
    {
        Cell &r = m_cells[size_t(column) * size_t(m_tags) + size_t(tag)];
        if (valued) {
            r.lowest = r.valued ? qMin(r.lowest, value) : value;
            r.highest = r.valued ? qMax(r.highest, value) : value;
            r.valued = true;
        }
        if (r.count++ == 0 || compareRow(text, size, row, r.first, r.firstSize, r.firstRow) < 0) {
            r.firstSize = copyStamp(r.first, text, size);
            r.firstRow = row;
            r.firstValue = value;
        }
        if (r.count == 1 || compareRow(text, size, row, r.last, r.lastSize, r.lastRow) > 0) {
            r.lastSize = copyStamp(r.last, text, size);
            r.lastRow = row;
            r.lastValue = value;
        }
    }

    // The other grid's rows join these (the other is left as it was).
    void merge(const Grid &other)
    {
        for (size_t i = 0; i < m_cells.size(); ++i) {
            const Cell &o = other.m_cells[i];
            if (o.count == 0)
                continue;
            Cell &r = m_cells[i];
            if (o.valued) {
                r.lowest = r.valued ? qMin(r.lowest, o.lowest) : o.lowest;
                r.highest = r.valued ? qMax(r.highest, o.highest) : o.highest;
                r.valued = true;
            }
            if (r.count == 0 || compareRow(o.first, o.firstSize, o.firstRow, r.first, r.firstSize, r.firstRow) < 0) {
                std::memcpy(r.first, o.first, size_t(o.firstSize));
                r.firstSize = o.firstSize;
                r.firstRow = o.firstRow;
                r.firstValue = o.firstValue;
            }
            if (r.count == 0 || compareRow(o.last, o.lastSize, o.lastRow, r.last, r.lastSize, r.lastRow) > 0) {
                std::memcpy(r.last, o.last, size_t(o.lastSize));
                r.lastSize = o.lastSize;
                r.lastRow = o.lastRow;
                r.lastValue = o.lastValue;
            }
            r.count += o.count;
        }
    }

    void hand(std::vector<LogTrendColumns::Column> &columns) const
    {
        for (size_t i = 0; i < m_cells.size(); ++i) {
            const Cell &r = m_cells[i];
            if (r.count == 0)
                continue;
            LogTrendColumns::Column c;
            c.index = int(i / size_t(m_tags));
            c.tag = int(i % size_t(m_tags));
            c.count = r.count;
            c.lowest = r.lowest;
            c.highest = r.highest;
            c.firstTime = secondsOf(r.first, r.firstSize);
            c.firstValue = r.firstValue;
            c.lastTime = secondsOf(r.last, r.lastSize);
            c.lastValue = r.lastValue;
            columns.push_back(c);
        }
    }

private:
    int m_tags;
    std::vector<Cell> m_cells;
};

// This thread's own read-only connection to a log file. Used by this thread
// alone, it goes without SQLite's connection mutex, which the statement would
// otherwise take for every value it hands out; closed when the thread ends.
class ReadOnlyLog
{
public:
    ReadOnlyLog() = default;
    ~ReadOnlyLog() { sqlite3_close(m_db); }

    sqlite3 *open(const QString &path)
    {
        if (m_db && path == m_path)
            return m_db;
        sqlite3_close(m_db);
        m_db = nullptr;
        m_path = path;
        if (path.isEmpty()
            || sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db,
                               SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr)
                != SQLITE_OK) {
            sqlite3_close(m_db);
            m_db = nullptr;
            return nullptr;
        }
        sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
        // Pages read in place from the file's mapping: a window's pass
        // touches thousands of them, each else copied in by a system call.
        // Only on the panel's own flash: a card or stick pulled out under a
        // mapping ends the process instead of failing a read.
        if (QFileInfo(path).absoluteFilePath()
            == QFileInfo(UtilsHelper::HMIFunctionPath(HMIFunction_LocalLog)).absoluteFilePath())
            sqlite3_exec(m_db, "PRAGMA mmap_size=268435456", nullptr, nullptr, nullptr);
        return m_db;
    }

private:
    Q_DISABLE_COPY(ReadOnlyLog)
    static constexpr int kBusyTimeoutMs = 2000;
    sqlite3 *m_db = nullptr;
    QString m_path;
};

// The statement prepared on this thread's own connection to the file of
// `db`; on the given connection when that cannot be opened.
std::unique_ptr<SqliteStatement> prepareOn(const QSqlDatabase &db, const QByteArray &sql)
{
    thread_local ReadOnlyLog own;
    std::unique_ptr<SqliteStatement> statement;
    if (sqlite3 *handle = own.open(db.databaseName()))
        statement = std::make_unique<SqliteStatement>(handle, sql);
    if (!statement || !statement->get()) {
        statement.reset();
        if (sqlite3 *handle = SqliteCsvRows::handleOf(db))
            statement = std::make_unique<SqliteStatement>(handle, sql);
    }
    if (statement && !statement->get())
        statement.reset();
    return statement;
}

// The ring's newest row number; past every row number when the log keeps
// no ring position (the window's rows are then one span).
qint64 newestRow(const QSqlDatabase &db, int logNumber)
{
    const auto statement = prepareOn(db, QByteArrayLiteral("select CurrPos from DataLogFileInfo where Id = ?"));
    if (!statement)
        return LLONG_MAX;
    sqlite3_stmt *const s = statement->get();
    sqlite3_bind_int(s, 1, logNumber);
    if (sqlite3_step(s) != SQLITE_ROW || sqlite3_column_type(s, 0) != SQLITE_INTEGER)
        return LLONG_MAX;
    const qint64 newest = sqlite3_column_int64(s, 0);
    return newest > 0 ? newest : LLONG_MAX;
}

// The spans of row numbers holding the window's rows, oldest written first.
bool windowRows(const QSqlDatabase &db, const QByteArray &sql, qint64 newest, const ColumnBounds &bounds,
                std::vector<RowRange> &ranges)
{
    const auto statement = prepareOn(db, sql);
    if (!statement)
        return false;
    sqlite3_stmt *const s = statement->get();
    sqlite3_bind_int64(s, 1, newest);
    sqlite3_bind_text(s, 2, bounds.from().constData(), bounds.from().size(), SQLITE_STATIC);
    sqlite3_bind_text(s, 3, bounds.end().constData(), bounds.end().size(), SQLITE_STATIC);
    if (sqlite3_step(s) != SQLITE_ROW)
        return false;
    for (int i = 0; i < 4; i += 2) {
        if (sqlite3_column_type(s, i) == SQLITE_NULL)
            continue;
        RowRange range;
        range.first = sqlite3_column_int64(s, i);
        range.last = sqlite3_column_int64(s, i + 1);
        ranges.push_back(range);
    }
    return true;
}

// The ranges cut where `rows` of them have been passed: the part before
// and the part after.
void cutRanges(const std::vector<RowRange> &ranges, qint64 rows, std::vector<RowRange> &before,
               std::vector<RowRange> &after)
{
    for (const RowRange &range : ranges) {
        if (rows >= range.size()) {
            before.push_back(range);
        } else if (rows <= 0) {
            after.push_back(range);
        } else {
            before.push_back({ range.first, range.first + rows - 1 });
            after.push_back({ range.first + rows, range.last });
        }
        rows -= range.size();
    }
}

qint64 rowsOf(const std::vector<RowRange> &ranges)
{
    qint64 rows = 0;
    for (const RowRange &range : ranges)
        rows += range.size();
    return rows;
}

// Sums up the rows of the ranges into `grid` and counts every row of the
// window among them (of any tag); `stopped` when `stop` said so.
bool readRanges(const QSqlDatabase &db, const QByteArray &sql, const QList<int> &tagIds,
                const std::vector<RowRange> &ranges, const ColumnBounds &bounds, Grid &grid,
                const std::function<bool()> &stop, qint64 *windowRows, bool *stopped)
{
    *stopped = false;
    *windowRows = 0;
    if (ranges.empty())
        return true;
    const auto statement = prepareOn(db, sql);
    if (!statement)
        return false;
    sqlite3_stmt *const s = statement->get();
    static const char marker[] = "######";
    int untilCheck = kRowsBetweenStopChecks;
    int hint = 0;
    for (const RowRange &range : ranges) {
        sqlite3_reset(s);
        sqlite3_bind_int64(s, 1, range.first);
        sqlite3_bind_int64(s, 2, range.last);
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(s)) == SQLITE_ROW) {
            if (--untilCheck == 0) {
                untilCheck = kRowsBetweenStopChecks;
                if (stop()) {
                    *stopped = true;
                    return true;
                }
            }
            // Only a text time lies between two text times.
            if (sqlite3_column_type(s, 3) != SQLITE_TEXT)
                continue;
            const char *text = reinterpret_cast<const char *>(sqlite3_column_text(s, 3));
            const int size = sqlite3_column_bytes(s, 3);
            if (!text || !bounds.contains(text, size))
                continue;
            ++*windowRows;
            // As the index walk chose them: a tag asked for, not a marker
            // row (nor one without a name).
            if (sqlite3_column_type(s, 1) != SQLITE_INTEGER || sqlite3_column_type(s, 4) == SQLITE_NULL)
                continue;
            const qint64 tagId = sqlite3_column_int64(s, 1);
            const int tag = tagId < INT_MIN || tagId > INT_MAX ? -1 : tagIds.indexOf(int(tagId));
            if (tag < 0)
                continue;
            const char *name = reinterpret_cast<const char *>(sqlite3_column_text(s, 4));
            if (name && sqlite3_column_type(s, 4) == SQLITE_TEXT
                && sqlite3_column_bytes(s, 4) == int(sizeof marker) - 1
                && std::memcmp(name, marker, sizeof marker - 1) == 0)
                continue;
            const int column = bounds.columnOf(text, size, &hint);
            if (column < 0)
                continue;
            grid.add(column, tag, text, size, sqlite3_column_int64(s, 0), sqlite3_column_type(s, 2) != SQLITE_NULL,
                     sqlite3_column_double(s, 2));
        }
        if (step != SQLITE_DONE)
            return false;
    }
    return true;
}

// The rows of the window in the time index, with none of the table read.
bool countWindow(const QSqlDatabase &db, const QByteArray &sql, const ColumnBounds &bounds, qint64 *rows)
{
    const auto statement = prepareOn(db, sql);
    if (!statement)
        return false;
    sqlite3_stmt *const s = statement->get();
    sqlite3_bind_text(s, 1, bounds.from().constData(), bounds.from().size(), SQLITE_STATIC);
    sqlite3_bind_text(s, 2, bounds.end().constData(), bounds.end().size(), SQLITE_STATIC);
    if (sqlite3_step(s) != SQLITE_ROW)
        return false;
    *rows = sqlite3_column_int64(s, 0);
    return true;
}

// The window's earliest or latest row number by the time index (row
// numbers of one time in the index's order); not `found` when it is empty.
bool edgeRow(const QSqlDatabase &db, const QByteArray &sql, const ColumnBounds &bounds, qint64 *row, bool *found)
{
    const auto statement = prepareOn(db, sql);
    if (!statement)
        return false;
    sqlite3_stmt *const s = statement->get();
    sqlite3_bind_text(s, 1, bounds.from().constData(), bounds.from().size(), SQLITE_STATIC);
    sqlite3_bind_text(s, 2, bounds.end().constData(), bounds.end().size(), SQLITE_STATIC);
    const int step = sqlite3_step(s);
    *found = step == SQLITE_ROW;
    *row = *found ? sqlite3_column_int64(s, 0) : 0;
    return step == SQLITE_ROW || step == SQLITE_DONE;
}

// The lowest and highest row number of the log: ends of the table's tree.
bool rowNumberSpan(const QSqlDatabase &db, const QByteArray &sql, qint64 *lowest, qint64 *highest)
{
    const auto statement = prepareOn(db, sql);
    if (!statement || sqlite3_step(statement->get()) != SQLITE_ROW)
        return false;
    *lowest = sqlite3_column_int64(statement->get(), 0);
    *highest = sqlite3_column_int64(statement->get(), 1);
    return true;
}

// What one read of ranges needs.
struct Pass
{
    const QSqlDatabase &db;
    QThreadPool *partner;
    const std::function<QSqlDatabase()> &connect;
    const ColumnBounds &bounds;
    const QList<int> &tagIds;
    QByteArray sql;
    QByteArray countSql;
    const std::function<bool()> &stop;
};

// The window's rows as one stretch of the ring, from its earliest row to its
// latest, in one or two spans of row numbers; none when the ring's order
// disagrees with the times. Not `found` when the window holds no row.
bool ringStretch(const QSqlDatabase &db, const QByteArray &earliestSql, const QByteArray &latestSql,
                 const QByteArray &spanSql, const ColumnBounds &bounds, qint64 newest, std::vector<RowRange> &ranges,
                 bool *found)
{
    qint64 first = 0;
    qint64 last = 0;
    bool any = false;
    bool anyLast = false;
    if (!edgeRow(db, earliestSql, bounds, &first, &any) || !edgeRow(db, latestSql, bounds, &last, &anyLast))
        return false;
    *found = any || anyLast;
    if (!any || !anyLast)
        return true;
    // Row numbers above the newest row were written before those below it.
    const bool firstOlder = first > newest;
    const bool lastOlder = last > newest;
    if (firstOlder == lastOlder) {
        if (first <= last)
            ranges.push_back({ first, last });
        return true;
    }
    if (firstOlder && !lastOlder) {
        qint64 lowest = 0;
        qint64 highest = 0;
        if (!rowNumberSpan(db, spanSql, &lowest, &highest))
            return false;
        ranges.push_back({ first, qMax(first, highest) });
        ranges.push_back({ qMin(lowest, last), last });
    }
    return true;
}

// Reads the ranges, half on the partner when there is one and they are
// long. With `check`, the window's rows are counted in the index as well:
// `whole` when the ranges held every one of them.
bool read(const Pass &pass, const std::vector<RowRange> &ranges, bool check, Grid &grid, bool *stopped, bool *whole)
{
    *stopped = false;
    *whole = false;
    const qint64 rows = rowsOf(ranges);
    qint64 indexRows = -1;
    qint64 windowRows = 0;
    const bool split = pass.partner && pass.connect && pass.bounds.count() >= LogTrendColumns::SplitColumns
        && rows >= kSplitRows;
    if (!split) {
        if ((check && !countWindow(pass.db, pass.countSql, pass.bounds, &indexRows))
            || !readRanges(pass.db, pass.sql, pass.tagIds, ranges, pass.bounds, grid, pass.stop, &windowRows, stopped))
            return false;
        *whole = windowRows == indexRows;
        return true;
    }
    // Halves: the partner's first query opens its connection, which takes
    // about as long as the count here.
    std::vector<RowRange> mine;
    std::vector<RowRange> theirs;
    cutRanges(ranges, rows / 2, mine, theirs);
    // What the partner's half needs outlives this call if the wait is given up.
    struct Half
    {
        Half(const Pass &p, std::vector<RowRange> r, int columns)
            : tagIds(p.tagIds), ranges(std::move(r)), bounds(p.bounds), sql(p.sql), grid(columns, p.tagIds.size())
        {
        }
        QList<int> tagIds;
        std::vector<RowRange> ranges;
        ColumnBounds bounds;
        QByteArray sql;
        Grid grid;
        std::atomic<bool> stop { false };
        bool ok = false;
        bool stopped = false;
        qint64 windowRows = 0;
        QSemaphore done;
    };
    const auto half = std::make_shared<Half>(pass, std::move(theirs), pass.bounds.count());
    const std::function<QSqlDatabase()> connect = pass.connect;
    pass.partner->start([half, connect] {
        const QSqlDatabase own = connect();
        half->ok = own.isOpen()
            && readRanges(own, half->sql, half->tagIds, half->ranges, half->bounds, half->grid,
                          [&] { return half->stop.load(); }, &half->windowRows, &half->stopped);
        half->done.release();
    });
    const bool ok = (!check || countWindow(pass.db, pass.countSql, pass.bounds, &indexRows))
        && readRanges(pass.db, pass.sql, pass.tagIds, mine, pass.bounds, grid, pass.stop, &windowRows, stopped);
    QDeadlineTimer limit(LogTrendColumns::PartnerWaitMs);
    while (!half->done.tryAcquire(1, 20)) {
        if (!ok || *stopped || pass.stop() || limit.hasExpired())
            half->stop = true;
        if (limit.hasExpired())
            return false;
    }
    if (!ok || !half->ok)
        return false;
    *stopped = *stopped || half->stopped || pass.stop();
    if (*stopped)
        return true;
    grid.merge(half->grid);
    *whole = windowRows + half->windowRows == indexRows;
    return true;
}

} // namespace

void LogTrendColumns::prepareProcess()
{
    // Refused (and harmless) once SQLite has been initialised.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
}

LogTrendColumns::LogTrendColumns(int logNumber, const QList<int> &tagIds)
    : m_logNumber(logNumber)
    , m_tagIds(tagIds)
{
}

QString LogTrendColumns::boundsStatement() const
{
    // Row numbers and times alone: the time index answers without the table.
    return QStringLiteral("select min(case when RowCount > ?1 then RowCount end),"
                          " max(case when RowCount > ?1 then RowCount end),"
                          " min(case when RowCount <= ?1 then RowCount end),"
                          " max(case when RowCount <= ?1 then RowCount end)"
                          " from datalog_%1 where DateTime >= ?2 and DateTime <= ?3")
        .arg(m_logNumber);
}

QString LogTrendColumns::edgeStatement(bool latest) const
{
    return QStringLiteral("select RowCount from datalog_%1 where DateTime >= ?1 and DateTime <= ?2"
                          " order by DateTime %2, RowCount %2 limit 1")
        .arg(m_logNumber)
        .arg(latest ? QLatin1String("desc") : QLatin1String("asc"));
}

QString LogTrendColumns::countStatement() const
{
    return QStringLiteral("select count(*) from datalog_%1 where DateTime >= ?1 and DateTime <= ?2").arg(m_logNumber);
}

QString LogTrendColumns::spanStatement() const
{
    return QStringLiteral("select (select min(RowCount) from datalog_%1), (select max(RowCount) from datalog_%1)")
        .arg(m_logNumber);
}

QString LogTrendColumns::statement() const
{
    return QStringLiteral("select RowCount, ValId, Value, DateTime, TagName from datalog_%1"
                          " where RowCount between ? and ?")
        .arg(m_logNumber);
}

int LogTrendColumns::columnCount(qint64 fromMs, qint64 stepMs, const QString &endText)
{
    const qint64 endMs = TrendTime::parseMs(endText);
    if (stepMs <= 0 || endMs < fromMs)
        return 0;
    return int(qMin<qint64>((endMs - fromMs) / stepMs + 1, INT_MAX - 1));
}

bool LogTrendColumns::readAll(const QSqlDatabase &db, QThreadPool *partner,
                              const std::function<QSqlDatabase()> &connect, qint64 fromMs, qint64 stepMs,
                              const QString &endText, std::vector<Column> &columns,
                              const std::function<bool()> &stop) const
{
    const int count = columnCount(fromMs, stepMs, endText);
    if (!db.isOpen() || m_tagIds.isEmpty() || count <= 0)
        return db.isOpen();
    if (qint64(count) * m_tagIds.size() > MaxCells)
        return false;
    const ColumnBounds bounds(fromMs, stepMs, count, endText);
    const qint64 newest = newestRow(db, m_logNumber);
    // Logged in time order, the window is one stretch of the ring from its
    // earliest row to its latest: two index lookups. Whether it holds every
    // row of the window is told by counting them in the index meanwhile.
    std::vector<RowRange> ranges;
    bool found = false;
    if (!ringStretch(db, edgeStatement(false).toUtf8(), edgeStatement(true).toUtf8(), spanStatement().toUtf8(), bounds,
                     newest, ranges, &found))
        return false;
    if (!found)
        return true;
    Grid grid(count, m_tagIds.size());
    const Pass pass { db, partner, connect, bounds, m_tagIds, statement().toUtf8(), countStatement().toUtf8(), stop };
    bool stopped = false;
    if (!ranges.empty()) {
        bool whole = false;
        if (!read(pass, ranges, true, grid, &stopped, &whole))
            return false;
        if (stopped)
            return true;
        if (whole) {
            grid.hand(columns);
            return true;
        }
        // The clock went back while the log was written: the window's rows
        // lie about the ring.
        grid = Grid(count, m_tagIds.size());
        ranges.clear();
    }
    if (!windowRows(db, boundsStatement().toUtf8(), newest, bounds, ranges))
        return false;
    bool whole = false;
    if (!read(pass, ranges, false, grid, &stopped, &whole))
        return false;
    if (!stopped)
        grid.hand(columns);
    return true;
}

