/*
 * Fills a block of report cells with records or statistics from a group's SQLite log, either live
 * at a refresh interval or once for a query between two times. On the update thread, refresh
 * serves the queued page and load requests, then runQuery reads m_rows and fill writes them into
 * the block. The slots for keys change state and append requests instead of reading the log
 * themselves. m_mutex guards the state both sides share, and it must be recursive, because refresh
 * holds it while runQuery locks it again.
 */
#include "HistoryCellItem.h"

#include "PanelDebug.h"
#include "ReportDataUpdateThread.h"
#include "ReportManage.h"
#include "ReportTagAccess.h"
#include "RuntimePictures.h"
#include "UtilsHelper.h"
#include "moveKeypad.h"

#include <QMutexLocker>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

namespace {

// These kinds are compared with < and > as well as for equality, so they must stay above the
// calculated kinds 0 to 3 and in this order.
constexpr int kFirstValue = 4;
constexpr int kLastValue = 5;
constexpr int kDifference = 6;
constexpr int kHistoryStatusNone = 0;
constexpr int kHistoryStatusFound = 4;
constexpr int kHistoryStatusFailed = 12;
const QString kHistoryQueryFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
const QString kConnectionPrefix = QStringLiteral("reportHistory/");

bool sharedAsText(int type) { return type == 10 || type == 14 || type == 11; }

} // namespace

HistoryCellItem::HistoryCellItem(ReportManage *manager, QObject *parent)
    : QObject(parent)
    , m_manager(manager)
{
}

HistoryCellItem::~HistoryCellItem() = default;

// Sorts the columns that need the oldest or newest record into lists for specialCells. The fields
// up to the lock are written without the mutex, so no refresh may be running during this call.
void HistoryCellItem::setDefinition(const HistoryCellDefinition &definition)
{
    m_definition = definition;
    m_firstColumns.clear();
    m_lastColumns.clear();
    m_differenceColumns.clear();
    for (const HistoryColumn &column : definition.columns) {
        if (column.aggregate == kFirstValue)
            m_firstColumns.append(column);
        else if (column.aggregate == kLastValue)
            m_lastColumns.append(column);
        else if (column.aggregate == kDifference)
            m_differenceColumns.append(column);
    }
    // The types of the block's tags, which fillStatistics compares with those of shared values.
    // Counting starts at 1 because column 0 shows the number of days there.
    m_ownTypes.clear();
    for (int k = 1; k < definition.blockColumns && k < definition.columns.size(); ++k) {
        const HistoryColumn &column = definition.columns.at(k);
        if (column.position == definition.firstColumn + k && column.tagId >= 1 && m_manager)
            m_ownTypes.insert(m_manager->tagAccess()->dataType(column.tagId));
    }
    QMutexLocker lock(&m_mutex);
    m_pageOffset = 0;
    m_pageEnd = 0;
}

void HistoryCellItem::setConditionNodes(const QList<ReportNode> &nodes)
{
    m_nodes = nodes;
}

QString HistoryCellItem::label() const
{
    return QStringLiteral("%1 x %2").arg(m_definition.firstRow).arg(m_definition.firstColumn);
}

QString HistoryCellItem::tableName() const
{
    return QStringLiteral("GroupLog_%1").arg(m_definition.groupNumber);
}

int HistoryCellItem::pageSize() const
{
    return m_definition.orientation == 1 ? m_definition.blockColumns : m_definition.blockRows;
}

int HistoryCellItem::reportId() const
{
    return m_manager ? m_manager->reportId() : -1;
}

// A query counts as active only when its condition and both times are set. This takes no lock
// itself, so callers must hold m_mutex.
bool HistoryCellItem::queryActive() const
{
    return !m_query.condition.isEmpty() && !m_query.start.isEmpty() && !m_query.end.isEmpty();
}

bool HistoryCellItem::hasQuery() const
{
    QMutexLocker lock(&m_mutex);
    return queryActive();
}

bool HistoryCellItem::isRunning() const
{
    QMutexLocker lock(&m_mutex);
    return m_running;
}

bool HistoryCellItem::queryExecuted() const
{
    QMutexLocker lock(&m_mutex);
    return m_queryExecuted;
}

bool HistoryCellItem::isQueued() const
{
    QMutexLocker lock(&m_mutex);
    return m_queued;
}

void HistoryCellItem::setQueued(bool queued)
{
    QMutexLocker lock(&m_mutex);
    m_queued = queued;
}

int HistoryCellItem::pageOffset() const
{
    QMutexLocker lock(&m_mutex);
    return m_pageOffset;
}

int HistoryCellItem::resultRecords() const
{
    QMutexLocker lock(&m_mutex);
    return m_resultRecords;
}

int HistoryCellItem::rowCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_rows.size();
}

void HistoryCellItem::setQuery(const QString &condition, const QString &start, const QString &end, int samplingStep,
                               int conditionTagId, int statusTagId, bool pending)
{
    QMutexLocker lock(&m_mutex);
    // Tested before the new values are stored: a first query forgets earlier clicks on the pause
    // key, while a change to an active one keeps them.
    if (!queryActive())
        m_userToggled = false;
    if (pending)
        m_pendingQueryRuns = 1;
    m_query.condition = condition;
    m_query.start = start;
    m_query.samplingStep = samplingStep;
    m_query.conditionTagId = conditionTagId;
    m_statusTagId = statusTagId;
    // Stored one second on, so that the records of the end's last second
    // (stamped with milliseconds) are inside.
    const QDateTime last = QDateTime::fromString(end, kHistoryQueryFormat);
    // An end at 23:59:59 is stored as 00:00:00 of the next day. An end that doesn't parse becomes
    // empty, which makes queryActive false.
    m_query.end = last.isValid() ? last.addSecs(1).toString(kHistoryQueryFormat) : QString();
}

HistoryQueryParameters HistoryCellItem::query() const
{
    QMutexLocker lock(&m_mutex);
    return m_query;
}

// An active query is due on each call, since refresh decides whether a run is pending. Live cells
// add up the time passed: with a 5 s interval and 5200 ms collected, the cell is due and 200 ms
// carry over.
bool HistoryCellItem::isDue(int elapsedMs)
{
    QMutexLocker lock(&m_mutex);
    if (queryActive())
        return true;
    const int interval = m_definition.refreshInterval * 1000;
    if (!m_running || interval <= 0)
        return false;
    m_elapsedMs += elapsedMs;
    if (m_elapsedMs <= interval)
        return false;
    m_elapsedMs -= interval;
    // After a long stall the backlog is dropped, so that the cell doesn't refresh on every call
    // just to catch up.
    if (m_elapsedMs > interval * 5)
        m_elapsedMs = 0;
    return true;
}

// ---- update thread ------------------------------------------------------------

bool HistoryCellItem::refresh()
{
    QMutexLocker lock(&m_mutex);
    bool changed = serveRequests();
    if (m_queued)
        return changed;
    if (!queryActive()) {
        if (m_running)
            writeRunningState(true);
        return m_running ? runQuery(0) || changed : changed;
    }
    // setQuery allows one run and runQuery counts it off, so the query isn't repeated on later
    // refreshes.
    if (m_pendingQueryRuns > 0) {
        writeRunningState(false);
        return runQuery(0) || changed;
    }
    return changed;
}

// Works the requests off in the order they came; refresh holds the mutex, so no other thread adds
// one meanwhile. A positive Page value goes down, the others go up with the sign removed: -10
// calls pageUp(10).
bool HistoryCellItem::serveRequests()
{
    bool changed = false;
    while (!m_requests.isEmpty()) {
        const Request next = m_requests.takeFirst();
        if (next.kind == Request::Load)
            changed = runQuery(next.value) || changed;
        else if (next.value > 0)
            changed = pageDown(next.value) || changed;
        else
            changed = pageUp(-next.value) || changed;
    }
    return changed;
}

QSqlDatabase HistoryCellItem::logConnection() const
{
    const QString path = m_manager ? m_manager->tagAccess()->groupLogFile(m_definition.groupNumber) : QString();
    if (path.isEmpty())
        return QSqlDatabase();
    // One read-only connection per log file and thread: the tag service's
    // own connections belong to other threads and may write.
    const QString name =
        kConnectionPrefix + QString::number(quintptr(QThread::currentThread()), 16) + QLatin1Char('/') + path;
    QSqlDatabase db = QSqlDatabase::database(name, false);
    if (!db.isValid()) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"));
    }
    if (!db.isOpen())
        db.open();
    return db;
}

// Reads the group's current row and row count from the log's index table. Both stay -1 when the
// connection is closed, the query fails or the table has no entry.
void HistoryCellItem::readRing(const QSqlDatabase &db, int *currentRow, int *ringRows) const
{
    *currentRow = -1;
    *ringRows = -1;
    if (!db.isOpen())
        return;
    QSqlQuery index(db);
    index.setForwardOnly(true);
    index.prepare(QStringLiteral("select CurrentRow,RowCount from GroupLogCurIndex where TabName = ?"));
    index.addBindValue(tableName());
    if (index.exec() && index.next()) {
        *currentRow = index.value(0).toInt();
        *ringRows = index.value(1).toInt();
    }
}

// Returns the result as text, with nulls as empty strings. A closed connection, an empty statement
// and an SQL error give an empty list, which callers can't tell from a result without rows.
QVector<QStringList> HistoryCellItem::readRows(const QSqlDatabase &db, const HistorySql &sql) const
{
    QVector<QStringList> rows;
    if (!db.isOpen() || sql.isEmpty())
        return rows;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql.text)) {
        PANEL_DEBUG << query.lastError().text();
        return rows;
    }
    for (const QVariant &value : sql.values)
        query.addBindValue(value);
    if (!query.exec()) {
        PANEL_DEBUG << query.lastError().text();
        return rows;
    }
    const int columns = query.record().count();
    while (query.next()) {
        QStringList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row.append(query.value(c).toString());
        rows.append(row);
    }
    return rows;
}

// Removes just the connections of the calling thread, because their names hold its address. It has
// to run on the thread that opened them, when no query or connection object still uses them.
void HistoryCellItem::closeConnections()
{
    const QString prefix = kConnectionPrefix + QString::number(quintptr(QThread::currentThread()), 16) + QLatin1Char('/');
    for (const QString &name : QSqlDatabase::connectionNames()) {
        if (name.startsWith(prefix))
            QSqlDatabase::removeDatabase(name);
    }
}

// Reads the rows for a live page or an active query and fills the block. Mode 0 also announces the
// first page and stores a record query's result count; updateState asks for mode 1 when live
// updates stop.
bool HistoryCellItem::runQuery(int mode)
{
    QMutexLocker lock(&m_mutex);
    const HistorySqlBuilder builder(m_definition, m_nodes, m_manager);
    const QDateTime now = UtilsHelper::getCurrentDateTime();
    // The ring's position first: the page window depends on it.
    const QSqlDatabase db = logConnection();
    int currentRow = -1;
    readRing(db, &currentRow, &m_ringRows);
    HistorySql sql;
    const bool query = queryActive();
    bool changed = false;
    if (!query) {
        sql = builder.pageSql(currentRow, mode, now);
    } else {
        sql = builder.querySql(m_query, m_ringRows, now);
        --m_pendingQueryRuns;
        m_running = true;
        // Holds back further refreshes until slot_startReportUpdate, setQueued or resetQueryState
        // clears it.
        if (!isStatistics())
            m_queued = true;
        m_queryExecuted = true;
        writeRunningState(false);
        emit sendQueryPauseSignal(true);
        changed = clearBlock();
    }
    if (!sql.isEmpty() || !query)
        m_rows = readRows(db, sql);
    if (mode == 0) {
        if (query && !isStatistics())
            m_resultRecords = m_rows.size();
        // The arguments tell whether the first and the last page are shown. A ring that couldn't
        // be read has -1 rows and so counts as a single page.
        emit sendPageSignal(true, m_ringRows <= pageSize());
    }
    return fill() || changed;
}

// ---- filling ------------------------------------------------------------------

int HistoryCellItem::columnsPerRecord() const
{
    return m_definition.orientation == 1 ? m_definition.blockRows : m_definition.blockColumns;
}

// Entry k of the definition counts for block column k only if its position matches; otherwise the
// column is treated as having no tag.
int HistoryCellItem::columnTag(int k) const
{
    if (k < 0 || k >= m_definition.columns.size())
        return -1;
    const HistoryColumn &column = m_definition.columns.at(k);
    const int first = m_definition.orientation == 1 ? m_definition.firstRow : m_definition.firstColumn;
    return column.position == first + k ? column.tagId : -1;
}

QString HistoryCellItem::modelText(int row, int column) const
{
    if (row < 0 || row >= m_rows.size())
        return QString();
    return m_rows.at(row).value(column);
}

bool HistoryCellItem::setBlockText(int record, int k, const QString &text, int tagId)
{
    if (!m_manager)
        return false;
    if (m_definition.orientation == 1)
        return m_manager->setCellText(m_definition.firstRow + k, m_definition.firstColumn + record, text, tagId);
    return m_manager->setCellText(m_definition.firstRow + record, m_definition.firstColumn + k, text, tagId);
}

bool HistoryCellItem::setSpecialText(const HistoryColumn &column, const QString &text)
{
    if (!m_manager)
        return false;
    if (m_definition.orientation == 1)
        return m_manager->setCellText(column.position, m_definition.firstColumn, text, -1);
    return m_manager->setCellText(m_definition.firstRow, column.position, text, -1);
}

// Takes the index of the first record without text in the shown columns as the count; later
// records aren't looked at.
int HistoryCellItem::filledRecordCount() const
{
    for (int r = 0; r < m_rows.size(); ++r) {
        bool empty = true;
        for (int c = 1; c <= columnsPerRecord() && empty; ++c)
            empty = modelText(r, c).isEmpty();
        if (empty)
            return r;
    }
    return m_rows.size();
}

int HistoryCellItem::recordCount() const
{
    return queryActive() ? m_resultRecords : filledRecordCount();
}

bool HistoryCellItem::fill()
{
    return isStatistics() ? fillStatistics() : fillRecords();
}

bool HistoryCellItem::clearBlock()
{
    bool changed = false;
    for (int i = 0; i < pageSize(); ++i) {
        for (int k = 0; k < columnsPerRecord(); ++k)
            changed = setBlockText(i, k, QString(), columnTag(k)) || changed;
    }
    return changed;
}

bool HistoryCellItem::fillPlain()
{
    bool changed = false;
    for (int i = 0; i < pageSize(); ++i) {
        for (int k = 0; k < columnsPerRecord(); ++k)
            changed = setBlockText(i, k, modelText(i + m_pageOffset, k + 1), columnTag(k)) || changed;
    }
    return changed;
}

// Brings a number into the form of its type before it is shared: type 8 as double, 7 as float, the
// others cut to an integer, so 12.7 becomes 12.
QString HistoryCellItem::sharedText(int type, const QString &text) const
{
    if (sharedAsText(type))
        return text;
    if (type == 8)
        return QVariant(text.toDouble()).toString();
    if (type == 7)
        return QVariant(text.toFloat()).toString();
    return QVariant(int(text.toDouble())).toString();
}

bool HistoryCellItem::fillRecords()
{
    if (!m_manager)
        return false;
    bool changed = false;
    const bool query = queryActive();
    if (!query || m_resultRecords == 0) {
        changed = fillPlain();
    } else {
        const int step = m_query.samplingStep;
        // With sampling, one place on screen spans several records: step 3 and page offset 10
        // start at record 30.
        const int base = step > 0 ? step * m_pageOffset : m_pageOffset;
        const bool share = step >= 0 && m_pageOffset == 0;
        // Shared keys count the value columns from zero, so if column 0 has no tag, column 1 gets
        // key 0.
        const bool keyFromZero = columnTag(0) >= 0;
        QHash<int, QStringList> values;
        QSet<int> types;
        int shown = 0;
        int skipped = 0;
        for (int r = 0; r < m_resultRecords; ++r) {
            // With step 3 the records at r = 0, 3 and 6 are shown: r = 1 and 2 raise skipped to 2,
            // and at r = 3 the test 3 > 3 fails. Steps 0 and 1 skip nothing.
            if (r != 0 && step > skipped + 1) {
                ++skipped;
                continue;
            }
            skipped = 0;
            if (shown >= pageSize())
                break;
            for (int k = 0; k < columnsPerRecord(); ++k) {
                const int tagId = columnTag(k);
                const QString text = modelText(r + base, k + 1);
                changed = setBlockText(shown, k, text, tagId) || changed;
                if (share && tagId >= 1) {
                    const int type = m_manager->tagAccess()->dataType(tagId);
                    values[keyFromZero ? k : k - 1].append(sharedText(type, text));
                    types.insert(type);
                }
            }
            ++shown;
        }
        for (int i = shown; i < pageSize(); ++i) {
            for (int k = 0; k < columnsPerRecord(); ++k)
                changed = setBlockText(i, k, QString(), columnTag(k)) || changed;
        }
        if (share)
            shareShownValues(values, types);
    }
    if (!query)
        writeStatus(kHistoryStatusNone);
    else
        writeStatus(m_statusTagId >= 1 && !m_rows.isEmpty() ? kHistoryStatusFound : kHistoryStatusFailed);
    return changed;
}

void HistoryCellItem::shareShownValues(const QHash<int, QStringList> &values, const QSet<int> &types)
{
    // The managers' list belongs to the GUI thread.
    QPointer<ReportManage> manager(m_manager);
    // The lambda holds its own copies of the values, since it runs after this call has returned,
    // and checks the QPointer in case the manager is gone by then.
    QMetaObject::invokeMethod(
        m_manager, [manager, values, types] {
            if (manager)
                manager->shareQueryValues(values, types);
        },
        Qt::QueuedConnection);
}

// Counts the days of a query. From day 1 at 08:00:00 to day 3 at 10:00:01 is 50 hours: two days
// apart, plus one for the remainder, makes 3. Two full days from midnight to midnight are 48 hours
// and stay 2.
int HistoryCellItem::queryDays() const
{
    const QDateTime start = QDateTime::fromString(m_query.start, kHistoryQueryFormat);
    const QDateTime end = QDateTime::fromString(m_query.end, kHistoryQueryFormat);
    if (!start.isValid() || !end.isValid())
        return 1;
    const qint64 hours = start.secsTo(end) / 3600;
    if (hours < 25)
        return 1;
    return int(start.date().daysTo(end.date())) + (hours % 24 != 0 ? 1 : 0);
}

// Works a column's shared texts into one value. Kind 0 is the sum, 1 the average, 2 the maximum
// and 3 the minimum; 4 and 5 pass the first or last text on. A difference gives empty text here,
// as specialCells works it out from the log.
QString HistoryCellItem::aggregate(int type, int kind, const QStringList &values) const
{
    if (values.isEmpty() || kind > kLastValue)
        return QString();
    if (sharedAsText(type) || kind == kFirstValue)
        return values.first();
    if (kind == kLastValue)
        return values.last();
    if (type == 8 || type == 7) {
        double sum = 0.0;
        double low = values.first().toDouble();
        double high = low;
        for (const QString &text : values) {
            const double v = type == 7 ? double(text.toFloat()) : text.toDouble();
            sum += v;
            low = qMin(low, v);
            high = qMax(high, v);
        }
        const double result = kind == 0 ? sum : kind == 1 ? sum / values.size() : kind == 2 ? high : low;
        return type == 7 ? QVariant(float(result)).toString() : QVariant(result).toString();
    }
    // The remaining types are calculated in whole numbers, so the average is cut: 3 and 4 give 7 /
    // 2 = 3. A text that is no integer counts as 0.
    qint64 sum = 0;
    qint64 low = values.first().toLongLong();
    qint64 high = low;
    for (const QString &text : values) {
        const qint64 v = text.toLongLong();
        sum += v;
        low = qMin(low, v);
        high = qMax(high, v);
    }
    const qint64 result = kind == 0 ? sum : kind == 1 ? sum / values.size() : kind == 2 ? high : low;
    return QVariant(result).toString();
}

bool HistoryCellItem::fillStatistics()
{
    if (!m_manager)
        return false;
    bool changed = false;
    // Shared values fit only if they come from columns with the same set of tag types; otherwise
    // they are dropped and the SQL result in m_rows is shown.
    if (m_ownTypes != m_sharedTypes)
        m_sharedValues.clear();
    const bool query = queryActive();
    if (m_sharedValues.isEmpty()) {
        for (int k = 0; k < columnsPerRecord() && k < m_definition.columns.size(); ++k) {
            if (columnTag(k) == -1 && m_definition.columns.at(k).tagId != -1)
                continue;
            // Differences, and outside a query first and last values too, are left to
            // specialCells, which runs at the end in either case.
            if (m_definition.columns.at(k).aggregate < (query ? kDifference : kFirstValue))
                changed = setBlockText(0, k, modelText(0, k + 1), -1) || changed;
        }
    } else {
        // Column 0 shows the length of the query in days, and shared key j belongs to block column
        // j + 1.
        changed = setBlockText(0, 0, QString::number(queryDays()), -1) || changed;
        int tagId = -1;
        for (int j = 0; j < m_sharedValues.size(); ++j) {
            if (j + 1 < m_definition.columns.size() && columnTag(j + 1) != -1)
                tagId = columnTag(j + 1);
            if (tagId < 1)
                continue;
            const int type = m_manager->tagAccess()->dataType(tagId);
            const int kind = j + 1 < m_definition.columns.size() ? m_definition.columns.at(j + 1).aggregate : 0;
            changed = setBlockText(0, j + 1, aggregate(type, kind, m_sharedValues.value(j)), -1) || changed;
        }
    }
    return specialCells() || changed;
}

// Fills the first, last and difference columns from the log. extremesSql yields two bounds,
// specialSql is built with them, and the first and last row it returns are taken as oldest and
// newest.
bool HistoryCellItem::specialCells()
{
    if (!m_manager || (m_firstColumns.isEmpty() && m_lastColumns.isEmpty() && m_differenceColumns.isEmpty()))
        return false;
    const HistorySqlBuilder builder(m_definition, m_nodes, m_manager);
    const QSqlDatabase db = logConnection();
    const QVector<QStringList> extremes = readRows(db, builder.extremesSql(UtilsHelper::getCurrentDateTime()));
    QVector<QStringList> rows;
    if (!extremes.isEmpty() && !extremes.first().value(0).isEmpty())
        rows = readRows(db, builder.specialSql(m_firstColumns, m_lastColumns, m_differenceColumns,
                                               extremes.first().value(0), extremes.first().value(1)));
    bool changed = false;
    if (rows.isEmpty()) {
        // Blanked once per emptiness, not on every empty refresh.
        if (!m_specialShown)
            return false;
        m_specialShown = false;
        for (const QList<HistoryColumn> *list : { &m_firstColumns, &m_lastColumns, &m_differenceColumns }) {
            for (const HistoryColumn &column : *list)
                changed = setSpecialText(column, QString()) || changed;
        }
        return true;
    }
    m_specialShown = true;
    const QStringList &oldest = rows.first();
    const QStringList &newest = rows.last();
    // c follows the lists in the order they were passed to specialSql: with one first, one last
    // and one difference column they use values 1, 2 and 3. Changing one order means changing the
    // other.
    int c = 1;
    for (const HistoryColumn &column : qAsConst(m_firstColumns))
        changed = setSpecialText(column, oldest.value(c++)) || changed;
    for (const HistoryColumn &column : qAsConst(m_lastColumns))
        changed = setSpecialText(column, newest.value(c++)) || changed;
    for (const HistoryColumn &column : qAsConst(m_differenceColumns)) {
        const double difference = newest.value(c).toDouble() - oldest.value(c).toDouble();
        ++c;
        changed = setSpecialText(column, QString::number(difference, 'G', 12)) || changed;
    }
    return changed;
}

void HistoryCellItem::setSharedValues(const QHash<int, QStringList> &values, const QSet<int> &types)
{
    QMutexLocker lock(&m_mutex);
    m_sharedValues = values;
    m_sharedTypes = types;
}

// ---- paging and update state -----------------------------------------------

void HistoryCellItem::request(const Request &next)
{
    {
        QMutexLocker lock(&m_mutex);
        m_requests.append(next);
    }
    if (m_manager)
        m_manager->queueHistoryCell(this);
}

void HistoryCellItem::slot_pageUp(int records)
{
    request({ Request::Page, -records });
}

void HistoryCellItem::slot_pageDown(int records)
{
    request({ Request::Page, records });
}

// Leaving the first page of a running cell stops live updates, so that new records don't shift the
// page being read. Outside a query this also needs a load, run at once rather than queued because
// the count below depends on its rows.
bool HistoryCellItem::pageDown(int records)
{
    if (m_pageOffset < 1) {
        if (m_running) {
            const int load = updateState(false);
            if (load != kNoLoad)
                runQuery(load);
            // The key's picture belongs to the GUI thread, where the cell lives.
            QMetaObject::invokeMethod(this, [this] { updatePauseButton(); }, Qt::QueuedConnection);
        }
        m_pageOffset = 0;
        m_pageEnd = 0;
    }
    const int count = recordCount();
    if (m_rows.size() > pageSize()) {
        // With pages of 10, 25 records and steps of 10, the offset goes from 0 to 10 to 20. The
        // second step computes m_pageEnd as 30, which passes 25 and announces the last page; a
        // third finds end at 30 and leaves the page alone.
        const int end = m_pageOffset + pageSize();
        m_pageEnd = end + records;
        emit sendPageSignal(false, m_pageEnd >= count);
        if (end >= count)
            return false;
        m_pageOffset = qMax(m_pageOffset + records, 0);
        return fill();
    }
    if (!queryActive())
        writeRunningState(false);
    return false;
}

bool HistoryCellItem::pageUp(int records)
{
    if (m_rows.size() <= pageSize() || m_pageOffset <= 0)
        return false;
    m_pageOffset = qMax(m_pageOffset - records, 0);
    emit sendPageSignal(m_pageOffset == 0, m_pageOffset + pageSize() >= recordCount());
    return fill();
}

// Switches between live and held and returns the mode to load, or kNoLoad. The caller holds the
// mutex and runs or queues the load. An active query isn't reloaded, but its pending runs are
// cancelled.
int HistoryCellItem::updateState(bool state)
{
    const bool query = queryActive();
    if (!query)
        writeRunningState(state);
    m_running = state;
    int load = kNoLoad;
    if (!state && !query)
        load = 1;
    if (state) {
        m_pageOffset = 0;
        m_pageEnd = 0;
        // Without a refresh interval, starting means a single load in mode 0, after which the cell
        // stands still again.
        if (m_definition.refreshInterval == 0) {
            if (!query)
                load = 0;
            m_running = false;
        }
    }
    m_pendingQueryRuns = 0;
    return load;
}

// The load is appended for the update thread rather than run here. The mutex is released before
// the manager is called and the key is redrawn, so neither happens with the cell locked.
void HistoryCellItem::Invoke_setUpdateState(bool state)
{
    QMutexLocker lock(&m_mutex);
    const int load = updateState(state);
    if (load != kNoLoad)
        m_requests.append({ Request::Load, load });
    lock.unlock();
    if (load != kNoLoad && m_manager)
        m_manager->queueHistoryCell(this);
    updatePauseButton();
}

void HistoryCellItem::invokeSetUpdateState(bool state)
{
    // The method is looked up by name at run time, so renaming it without changing this string
    // breaks the call without a compile error.
    QMetaObject::invokeMethod(this, "Invoke_setUpdateState", Qt::QueuedConnection, Q_ARG(bool, state));
}

void HistoryCellItem::setPauseButton(moveKeypad *button)
{
    // Without this, the old key would go on toggling the cell, and setting the same key again
    // would toggle it twice per click.
    if (m_pauseButton)
        disconnect(m_pauseButton, nullptr, this, nullptr);
    m_pauseButton = button;
    if (!button)
        return;
    // Setting the state the cell already has draws the matching icon, but it also passes through
    // updateState, which cancels pending query runs.
    invokeSetUpdateState(isRunning());
    connect(button, &moveKeypad::clicked, this, &HistoryCellItem::slot_updateStateChanged);
}

moveKeypad *HistoryCellItem::pauseButton() const
{
    return m_pauseButton;
}

void HistoryCellItem::showPauseIcon()
{
    if (!m_pauseButton)
        return;
    if (m_definition.refreshInterval != 0)
        m_pauseButton->setIcon(runtimeIcon(QStringLiteral(":/images/item_pause.png")));
    m_pauseButton->stopRepeatTimer(); // a held key must not toggle again
}

// The pause key shows what a click does: pause while live, play (resume)
// while held or while a query's records are shown.
void HistoryCellItem::updatePauseButton()
{
    if (!m_pauseButton)
        return;
    QMutexLocker lock(&m_mutex);
    const bool query = queryActive();
    const bool running = m_running;
    const bool toggled = m_userToggled;
    if (!running && !query)
        m_queryExecuted = false;
    lock.unlock();
    if (!running || !toggled || !query) {
        if (running && !query) {
            m_pauseButton->setIcon(runtimeIcon(QStringLiteral(":/images/item_pause.png")));
            m_pauseButton->stopRepeatTimer();
        } else {
            m_pauseButton->setIcon(runtimeIcon(QStringLiteral(":/images/item_right.png")));
        }
        return;
    }
    // Reached when the user's click has set a cell with an active query running again: the query
    // is reset and live display returns.
    resetQueryState();
}

void HistoryCellItem::slot_updateStateChanged()
{
    QMutexLocker lock(&m_mutex);
    if (queryActive() && m_queued)
        return;
    m_userToggled = true;
    // Read before the state changes, since Invoke_setUpdateState may itself lead to
    // resetQueryState.
    const bool resume = queryActive();
    lock.unlock();
    Invoke_setUpdateState(!isRunning());
    if (resume)
        resetQueryState();
}

// Takes the cell back to live display on the first page and has the manager reset the query.
// m_running becomes true, whatever the toggle before it set.
void HistoryCellItem::resetQueryState()
{
    {
        QMutexLocker lock(&m_mutex);
        m_running = true;
        m_pageOffset = 0;
        m_pageEnd = 0;
        m_queryExecuted = false;
        m_queued = false;
    }
    showPauseIcon();
    if (m_manager)
        m_manager->resetQuery();
}

void HistoryCellItem::slot_pagePause()
{
    // Once a query has run, this acts like a click on the pause key and so can end the query;
    // otherwise it just toggles live updates.
    if (queryExecuted())
        slot_updateStateChanged();
    else
        invokeSetUpdateState(!isRunning());
}

void HistoryCellItem::slot_controlPause(bool state)
{
    invokeSetUpdateState(state);
}

void HistoryCellItem::slot_startReportUpdate()
{
    QMutexLocker lock(&m_mutex);
    if (queryActive() && m_queued) {
        m_queryExecuted = false;
        m_queued = false;
    }
}

void HistoryCellItem::writeRunningState(bool running) const
{
    if (m_manager && m_manager->signalPauseTagId() != -1)
        m_manager->tagAccess()->write(m_manager->signalPauseTagId(), running);
}

void HistoryCellItem::writeStatus(int value) const
{
    if (m_manager && m_statusTagId >= 1)
        m_manager->tagAccess()->writeStatus(m_statusTagId, value);
}

// ---- titles and the export's statement -------------------------------------

void HistoryCellItem::getCellTagInfo()
{
    QSqlDatabase db = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
    if (!db.isOpen())
        return;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("select TagName, SqlCreate from grouprecord where GroupId = ?"));
    query.addBindValue(int(m_definition.groupNumber));
    if (!query.exec()) {
        PANEL_DEBUG << QLatin1Char('"') + query.lastError().text() + QLatin1Char('"');
        return;
    }
    // The tag columns follow this marker, spaces included, in the stored create statement. If
    // tag_12 REAL,tag_15 REAL) follows it and the names are "Temp ,Level", then 12 gets the title
    // Temp and 15 gets Level.
    const QString marker = QStringLiteral("DateTime TEXT  ,");
    while (query.next()) {
        const QStringList names = query.value(0).toString().split(QStringLiteral(" ,"));
        const QString create = query.value(1).toString();
        const int at = create.indexOf(marker);
        if (at < 0)
            continue;
        const QStringList definitions = create.mid(at + marker.size()).remove(QLatin1Char(')')).split(QLatin1Char(','));
        // Names and definitions are paired by position, so a row whose counts differ is skipped
        // rather than given wrong titles.
        if (names.isEmpty() || names.size() != definitions.size())
            continue;
        for (int i = 0; i < names.size(); ++i) {
            QString id = definitions.at(i).trimmed().section(QLatin1Char(' '), 0, 0);
            id.remove(QStringLiteral("tag_"), Qt::CaseInsensitive);
            bool ok = false;
            const int tagId = id.toInt(&ok);
            if (ok && !m_tagTitles.contains(tagId))
                m_tagTitles.insert(tagId, names.at(i));
        }
    }
}

// Builds the export's statement and has m_header filled on the way. The titles come from
// getCellTagInfo, so that has to run first. sql must not be null, as the text is stored there as
// well as returned.
QString HistoryCellItem::historySqlTemplate(QString *sql)
{
    const HistorySqlBuilder builder(m_definition, m_nodes, m_manager);
    *sql = builder.templateSql(m_tagTitles, &m_header);
    return *sql;
}
