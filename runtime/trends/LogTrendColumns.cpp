#include "LogTrendColumns.h"

#include "SqliteCsvRows.h"
#include "SqliteStatement.h"
#include "TrendTime.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QSemaphore>
#include <QSqlDatabase>
#include <QThreadPool>
#include <QStringList>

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

// One tag's rows in the column being read.
struct ColumnRows
{
    int count = 0;
    bool valued = false;
    double lowest = 0;
    double highest = 0;
    char first[kStampBytes];
    int firstSize = 0;
    double firstValue = 0;
    char last[kStampBytes];
    int lastSize = 0;
    double lastValue = 0;
};

// Text order as SQLite compares the stored times (bytes, then length).
int compareStamp(const char *text, int size, const QByteArray &other)
{
    const int common = qMin(size, other.size());
    const int order = common > 0 ? std::memcmp(text, other.constData(), size_t(common)) : 0;
    return order != 0 ? order : size - other.size();
}

int copyStamp(char *to, const unsigned char *text, int size)
{
    const int kept = qMin(size, kStampBytes);
    std::memcpy(to, text, size_t(kept));
    return kept;
}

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
        return m_db;
    }

private:
    Q_DISABLE_COPY(ReadOnlyLog)
    static constexpr int kBusyTimeoutMs = 2000;
    sqlite3 *m_db = nullptr;
    QString m_path;
};

qint64 secondsOf(const char *text, int size)
{
    const QString stamp = QString::fromLatin1(text, size);
    return TrendTime::parseLogSeconds(stamp.constData(), stamp.size());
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

QString LogTrendColumns::statement() const
{
    QStringList marks;
    for (int i = 0; i < m_tagIds.size(); ++i)
        marks.append(QStringLiteral("?"));
    return QStringLiteral("select ValId, Value, DateTime from datalog_%1 where TagName != '######' and valId in (%2)"
                          " and DateTime >= ? and DateTime <= ? order by DateTime")
        .arg(m_logNumber)
        .arg(marks.join(QLatin1Char(',')));
}

int LogTrendColumns::columnCount(qint64 fromMs, qint64 stepMs, const QString &endText)
{
    const qint64 endMs = TrendTime::parseMs(endText);
    if (stepMs <= 0 || endMs < fromMs)
        return 0;
    return int(qMin<qint64>((endMs - fromMs) / stepMs + 1, INT_MAX - 1));
}

bool LogTrendColumns::read(const QSqlDatabase &db, qint64 fromMs, qint64 stepMs, const QString &endText,
                           int firstColumn, int endColumn, std::vector<Column> &columns,
                           const std::function<bool()> &stop) const
{
    endColumn = qMin(endColumn, columnCount(fromMs, stepMs, endText));
    if (!db.isOpen() || m_tagIds.isEmpty() || firstColumn < 0 || firstColumn >= endColumn)
        return db.isOpen();
    // The file of the given connection, read over this thread's own; the
    // given one when that cannot be opened.
    thread_local ReadOnlyLog own;
    const QByteArray sql = statement().toUtf8();
    std::unique_ptr<SqliteStatement> statement;
    if (sqlite3 *handle = own.open(db.databaseName()))
        statement = std::make_unique<SqliteStatement>(handle, sql);
    if (!statement || !statement->get()) {
        sqlite3 *handle = SqliteCsvRows::handleOf(db);
        if (!handle)
            return false;
        statement = std::make_unique<SqliteStatement>(handle, sql);
    }
    sqlite3_stmt *const s = statement->get();
    if (!s)
        return false;
    const QByteArray from = TrendTime::format(fromMs + firstColumn * stepMs).toUtf8();
    const QByteArray end = endText.toUtf8();
    int at = 0;
    for (int tagId : m_tagIds)
        sqlite3_bind_int(s, ++at, tagId);
    sqlite3_bind_text(s, ++at, from.constData(), from.size(), SQLITE_STATIC);
    sqlite3_bind_text(s, ++at, end.constData(), end.size(), SQLITE_STATIC);

    std::vector<ColumnRows> rows(size_t(m_tagIds.size()));
    int column = firstColumn;
    const auto upperOf = [&](int c) { return TrendTime::format(fromMs + (qint64(c) + 1) * stepMs).toUtf8(); };
    QByteArray upper = upperOf(column);
    const auto hand = [&] {
        for (size_t i = 0; i < rows.size(); ++i) {
            ColumnRows &r = rows[i];
            if (r.count == 0)
                continue;
            Column c;
            c.index = column;
            c.tag = int(i);
            c.count = r.count;
            c.lowest = r.lowest;
            c.highest = r.highest;
            c.firstTime = secondsOf(r.first, r.firstSize);
            c.firstValue = r.firstValue;
            c.lastTime = secondsOf(r.last, r.lastSize);
            c.lastValue = r.lastValue;
            columns.push_back(c);
            r = ColumnRows();
        }
    };
    int untilCheck = kRowsBetweenStopChecks;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(s)) == SQLITE_ROW) {
        if (--untilCheck == 0) {
            untilCheck = kRowsBetweenStopChecks;
            if (stop())
                return true;
        }
        const int tag = m_tagIds.indexOf(sqlite3_column_int(s, 0));
        const unsigned char *stamp = sqlite3_column_text(s, 2);
        const int size = sqlite3_column_bytes(s, 2);
        if (tag < 0 || !stamp)
            continue;
        const char *text = reinterpret_cast<const char *>(stamp);
        if (compareStamp(text, size, upper) >= 0) {
            // Rows come in time order: the column is complete.
            hand();
            while (column < endColumn && compareStamp(text, size, upper) >= 0)
                upper = upperOf(++column);
            if (column >= endColumn)
                break;
        }
        ColumnRows &r = rows[size_t(tag)];
        const bool valued = sqlite3_column_type(s, 1) != SQLITE_NULL;
        const double value = sqlite3_column_double(s, 1);
        if (valued) {
            r.lowest = r.valued ? qMin(r.lowest, value) : value;
            r.highest = r.valued ? qMax(r.highest, value) : value;
            r.valued = true;
        }
        if (r.count++ == 0) {
            r.firstSize = copyStamp(r.first, stamp, size);
            r.firstValue = value;
        }
        r.lastSize = copyStamp(r.last, stamp, size);
        r.lastValue = value;
    }
    if (step != SQLITE_ROW && step != SQLITE_DONE)
        return false;
    if (!stop())
        hand();
    return true;
}

bool LogTrendColumns::readAll(const QSqlDatabase &db, QThreadPool *partner,
                              const std::function<QSqlDatabase()> &connect, qint64 fromMs, qint64 stepMs,
                              const QString &endText, std::vector<Column> &columns,
                              const std::function<bool()> &stop) const
{
    const int count = columnCount(fromMs, stepMs, endText);
    const int split = partner && connect && count >= SplitColumns ? count / 2 : count;
    if (split == count)
        return read(db, fromMs, stepMs, endText, 0, count, columns, stop);
    // What the partner's half needs outlives this call if the wait is given up.
    struct Half
    {
        explicit Half(const LogTrendColumns &r) : reader(r) {}
        LogTrendColumns reader;
        std::vector<Column> columns;
        std::atomic<bool> stop { false };
        bool ok = false;
        QSemaphore done;
    };
    const auto half = std::make_shared<Half>(*this);
    partner->start([half, connect, fromMs, stepMs, endText, split, count] {
        const QSqlDatabase own = connect();
        half->ok = own.isOpen()
            && half->reader.read(own, fromMs, stepMs, endText, split, count, half->columns,
                                 [&] { return half->stop.load(); });
        half->done.release();
    });
    const bool ok = read(db, fromMs, stepMs, endText, 0, split, columns, stop);
    QDeadlineTimer limit(PartnerWaitMs);
    while (!half->done.tryAcquire(1, 20)) {
        if (!ok || stop() || limit.hasExpired())
            half->stop = true;
        if (limit.hasExpired())
            return false;
    }
    if (!ok || !half->ok)
        return false;
    columns.insert(columns.end(), half->columns.begin(), half->columns.end());
    return true;
}
