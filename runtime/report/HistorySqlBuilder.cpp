/*
 * Builds the SQL text of one history area together with the values for its placeholders, without
 * running anything. Each select starts from a column list, then whereClause adds the time range
 * and the project's condition, and the page or query parts and the sort order follow. Text and
 * values grow together in HistorySql, so pieces must be appended in the order in which their
 * placeholders appear. A range that cannot be resolved makes whereClause fail, and the statement
 * then comes back empty. Tag and cell values are read while the statement is built, so it holds
 * the values of that moment.
 */
#include "HistorySqlBuilder.h"

#include "ReportManage.h"
#include "ReportQueryTimes.h"
#include "ReportTagAccess.h"

#include <cmath>

// The fields have a fixed width and run from year to millisecond, so stamps compared as text sort
// in time order.
const QString HistorySqlBuilder::kStampFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz");

namespace {

constexpr int kNodeLiteral = 1;
constexpr int kNodeName = 2;
constexpr int kNodeTag = 3;
constexpr int kNodeCell = 4;
constexpr int kNodeOperator = 5;
constexpr int kNodeText = 6;

// Tag types whose statistics show the logged text rather than an aggregate.
bool loggedAsText(int type) { return type == 10 || type == 14; }

QString rangeStamp(const QDateTime &moment) { return moment.toString(HistorySqlBuilder::kStampFormat); }

} // namespace

HistorySqlBuilder::HistorySqlBuilder(const HistoryCellDefinition &definition, const QList<ReportNode> &nodes,
                                     const ReportManage *manager)
    : m_definition(definition)
    , m_nodes(nodes)
    , m_manager(manager)
{
}

// A record takes one column of the block in orientation 1 and one row otherwise, so that side of
// the block gives the records per page.
int HistorySqlBuilder::pageSize() const
{
    return m_definition.orientation == 1 ? m_definition.blockColumns : m_definition.blockRows;
}

int HistorySqlBuilder::monthNumber() const
{
    // A month tag takes precedence over the fixed number; a tag value that does not convert reads
    // as 0, which timeRange then has to handle.
    if (m_definition.monthTagId >= 1 && m_manager)
        return m_manager->tagAccess()->value(m_definition.monthTagId).toInt();
    return m_definition.monthValue;
}

bool HistorySqlBuilder::timeRange(const QDateTime &now, QString *start, QString *end) const
{
    // The hour is clamped to 0..23 because QTime is invalid outside it, which would spoil each
    // range built on today.
    const QTime startHour(qBound(0, int(m_definition.hour), 23), 0);
    const QDateTime today(now.date(), startHour);
    QDateTime from;
    QDateTime to = now;
    switch (m_definition.rangeKind) {
    case 1:
        // The widening matters: a 32-bit product would overflow above 35791 minutes.
        from = now.addMSecs(-qint64(m_definition.minutes) * 60000);
        break;
    case 2:
        switch (m_definition.rangeSubKind) {
        case 0: from = today; break;
        case 1: from = QDateTime(QDate(now.date().year(), now.date().month(), 1), startHour); break;
        // dayOfWeek counts from Monday as 1, so on a Wednesday (3) this goes back two days to
        // Monday.
        case 2: from = today.addDays(1 - now.date().dayOfWeek()); break;
        case 3: from = today.addDays(-1), to = today; break;
        case 4: from = today.addMonths(-1), to = today; break;
        case 5: from = today.addDays(-7), to = today; break;
        case 6: {
            const int months = monthNumber();
            to = today;
            // Here the number is a count of months back from today, not a calendar month. Beyond
            // 119 either way, from equals to and the range shrinks to a single instant.
            from = months >= -119 && months <= 119 ? today.addMonths(-months) : today;
            break;
        }
        case 7: {
            // Here the number names a month of the current year, and anything outside 1..12 means
            // the current month. December runs from 1 December to 1 January of the next year, both
            // at the start hour.
            int month = monthNumber();
            if (month < 1 || month > 12)
                month = now.date().month();
            from = QDateTime(QDate(now.date().year(), month, 1), startHour);
            to = from.addMonths(1);
            break;
        }
        default: return false;
        }
        break;
    case 3: {
        if (!m_manager)
            return false;
        // The two tags supply the range themselves; anything but a valid pair leaves the area
        // without a range, and start and end stay untouched.
        ReportQueryTimes times;
        const ReportTagAccess *tags = m_manager->tagAccess();
        if (ReportQueryTimes::fromValues(tags->value(m_definition.startTagId), tags->value(m_definition.endTagId), &times)
            != ReportQueryTimes::Valid)
            return false;
        *start = times.start;
        *end = times.end;
        return true;
    }
    default: return false;
    }
    *start = rangeStamp(from);
    *end = rangeStamp(to);
    return true;
}

bool HistorySqlBuilder::whereClause(HistorySql *sql, const QDateTime &now) const
{
    if (m_definition.rangeKind == 0) {
        // Without a time range this condition still gives the "and" appended below a left operand.
        sql->append(QStringLiteral(" Id > 0"));
    } else {
        QString start;
        QString end;
        // Nothing has been appended yet at this point, but the caller's text already ends in
        // "where", so callers must drop the statement when this returns false.
        if (!timeRange(now, &start, &end))
            return false;
        const QString column = m_definition.timeColumnTagId == -1
            ? QStringLiteral("DateTime")
            : QStringLiteral("Tag_%1").arg(m_definition.timeColumnTagId);
        // "between" includes both ends, and the start must be bound before the end because
        // placeholders are filled by position.
        sql->bind(QStringLiteral(" %1 between ?").arg(column), start);
        sql->bind(QStringLiteral(" and ? "), end);
    }
    sql->append(QStringLiteral(" and "));
    conditionClause(sql);
    return true;
}

void HistorySqlBuilder::conditionClause(HistorySql *sql) const
{
    if (m_nodes.isEmpty()) {
        // The caller has already written "and", so an area without a condition needs an operand
        // that is true for every row.
        sql->append(QStringLiteral("1 "));
        return;
    }
    // The parentheses keep an "or" inside the condition from loosening the time range before it or
    // the page and query limits after it, since "and" binds tighter.
    sql->append(QStringLiteral("("));
    for (const ReportNode &node : m_nodes) {
        switch (node.type) {
        case kNodeLiteral:
        case kNodeName:
        case kNodeText:
            sql->append(QLatin1Char(' ') + node.text);
            break;
        case kNodeTag: {
            const QVariant value = m_manager ? m_manager->tagAccess()->value(node.text.toInt()) : QVariant();
            // A tag that holds a string is compared as text; other values are bound as double.
            sql->bind(QStringLiteral(" ?"), value.type() == QVariant::String ? value : QVariant(value.toDouble()));
            break;
        }
        case kNodeCell: {
            const QString text = m_manager ? m_manager->cellTextByLabel(node.text) : QString();
            bool number = false;
            const double value = text.toDouble(&number);
            // A cell text that parses as a number is bound as one, so "12" becomes 12.0; anything
            // else stays text.
            sql->bind(QStringLiteral(" ?"), number ? QVariant(value) : QVariant(text));
            break;
        }
        case kNodeOperator:
            // "=" gets no leading space, so an operator split into the nodes ">" and "=" still
            // comes out as " >=" and not as two separate signs.
            sql->append(node.text == QLatin1String("=") ? node.text : QLatin1Char(' ') + node.text);
            break;
        default: break;
        }
    }
    sql->append(QStringLiteral(")"));
}

// Each piece begins with a comma because the callers have already selected DateTime, so column k
// of the definition is result column k + 1.
QString HistorySqlBuilder::columnList() const
{
    QString list;
    for (const HistoryColumn &column : m_definition.columns) {
        if (column.tagId == -1) {
            list += QStringLiteral(" ,DateTime");
        } else if (column.tagId < 1) {
            // A column without a tag still selects a blank, which keeps the positions of the
            // columns after it.
            list += QStringLiteral(" , ' '");
        } else if (!isStatistics() || (m_manager && loggedAsText(m_manager->tagAccess()->dataType(column.tagId)))) {
            list += QStringLiteral(" ,Tag_%1").arg(column.tagId);
        } else {
            // The aggregate number indexes this table: 0 sum, 1 average rounded to five places, 2
            // maximum, 3 minimum. From 4 on, the column is selected without an aggregate.
            static const char *const aggregates[] = { " ,sum(Tag_%1)", " ,Round(avg(Tag_%1),5)", " ,max(Tag_%1)",
                                                      " ,min(Tag_%1)" };
            list += QString::fromLatin1(column.aggregate < 4 ? aggregates[column.aggregate] : " ,Tag_%1")
                        .arg(column.tagId);
        }
    }
    return list;
}

QString HistorySqlBuilder::orderClause() const
{
    return QStringLiteral(" order by ")
        + (m_definition.sortTagId < 1 ? QStringLiteral(" DateTime") : QStringLiteral(" tag_%1").arg(m_definition.sortTagId))
        + (m_definition.ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
}

// The inner select picks rows by Id, and the range and condition then filter them, so a page can
// hold fewer records than pageSize. Mode 0 limits the pick to one page; other modes leave it open.
HistorySql HistorySqlBuilder::pageSql(int currentRow, int mode, const QDateTime &now) const
{
    HistorySql sql;
    sql.append(QStringLiteral("select DateTime ") + columnList() + QStringLiteral(" from ") + tableName()
               + QStringLiteral(" where "));
    if (!whereClause(&sql, now))
        return HistorySql();
    if (!isStatistics()) {
        const QString limit = mode == 0 ? QStringLiteral("limit %1").arg(pageSize()) : QString();
        // With currentRow 50 and 20 records a page, the pick is Ids 49 down to 30. With currentRow
        // 20 there is no full page below it, so the highest Ids of the whole table are taken
        // instead.
        if (currentRow - pageSize() < 1)
            sql.append(QStringLiteral(" and  Id in (select Id from %1 order by id DESC %2)").arg(tableName(), limit));
        else
            sql.append(QStringLiteral(" and  Id in (select Id from %1 where Id < %2 order by id DESC %3)")
                           .arg(tableName())
                           .arg(currentRow)
                           .arg(limit));
    }
    sql.append(orderClause());
    return sql;
}

bool HistorySqlBuilder::queryCondition(HistorySql *sql, const HistoryQueryParameters &query) const
{
    // A negative step, the default of HistoryQueryParameters, means no query is set, and the
    // statement keeps only the area's own range and condition.
    if (query.samplingStep < 0)
        return true;
    sql->bind(QStringLiteral(" and  DateTime >= ?"), query.start);
    sql->bind(QStringLiteral(" and  DateTime <= ?"), query.end);
    const QString column = QStringLiteral("Tag_%1").arg(query.conditionTagId);
    const int dot = query.condition.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        sql->bind(QStringLiteral(" and %1 = ?").arg(column), query.condition);
        return true;
    }
    // A decimal condition matches the logged values within one unit of its
    // last digit, as floats never compare equal to the typed text.
    bool ok = false;
    QString digits = query.condition;
    // For "12.5" the digits are 125 and the scale is 10, so the bounds are above 12.4 and below
    // 12.6.
    const qlonglong k = digits.remove(QLatin1Char('.')).toLongLong(&ok);
    if (!ok)
        return false;
    const double scale = std::pow(10.0, query.condition.size() - dot - 1);
    sql->bind(QStringLiteral(" and %1 > ?").arg(column), QString::number((k - 1) / scale, 'g').toDouble());
    sql->bind(QStringLiteral(" and %1 < ? ").arg(column), QString::number((k + 1) / scale, 'g').toDouble());
    return true;
}

HistorySql HistorySqlBuilder::querySql(const HistoryQueryParameters &query, int rowCount, const QDateTime &now) const
{
    if (isStatistics())
        return HistorySql();
    // The values end up in the order range, condition, query, limit, matching the text.
    HistorySql sql;
    sql.append(QStringLiteral("select DateTime ") + columnList() + QStringLiteral(" from ") + tableName()
               + QStringLiteral(" where "));
    if (!whereClause(&sql, now) || !queryCondition(&sql, query))
        return HistorySql();
    sql.append(orderClause());
    sql.bind(QStringLiteral(" limit ?"), rowCount);
    return sql;
}

HistorySql HistorySqlBuilder::extremesSql(const QDateTime &now) const
{
    HistorySql sql;
    // The newest stamp comes first and the oldest second; specialSql takes them in the same order.
    sql.append(QStringLiteral("select max(DateTime),min(DateTime) from ") + tableName() + QStringLiteral(" where "));
    return whereClause(&sql, now) ? sql : HistorySql();
}

HistorySql HistorySqlBuilder::specialSql(const QList<HistoryColumn> &first, const QList<HistoryColumn> &last,
                                         const QList<HistoryColumn> &difference, const QString &newest,
                                         const QString &oldest) const
{
    HistorySql sql;
    sql.append(QStringLiteral("select DateTime"));
    // Result columns follow DateTime as the first, last and difference lists in turn, so whoever
    // reads the rows must walk the lists in this order.
    for (const QList<HistoryColumn> *list : { &first, &last, &difference }) {
        for (const HistoryColumn &column : *list) {
            if (column.tagId == -1)
                sql.append(QStringLiteral(", DateTime"));
            else if (column.tagId < 1)
                sql.append(QStringLiteral(", ' '"));
            else
                sql.append(QStringLiteral(", tag_%1").arg(column.tagId));
        }
    }
    sql.append(QStringLiteral(" from ") + tableName());
    sql.bind(QStringLiteral(" where DateTime = ?"), newest);
    sql.bind(QStringLiteral(" or DateTime = ?"), oldest);
    // Ascending order puts the oldest record first and the newest last. When both stamps are
    // equal, the two conditions match the same record.
    sql.append(QStringLiteral(" order by DateTime ASC"));
    return sql;
}

QString HistorySqlBuilder::templateSql(const QMap<int, QString> &titles, QString *header) const
{
    // The header is cleared before the statistics check, so a caller never keeps titles from an
    // earlier call.
    header->clear();
    if (isStatistics())
        return QString();
    QString sql = QStringLiteral("select DateTime");
    // Statement and header grow in step, one comma per column. A time column followed by tag 5
    // titled "Temp" gives ",-1,Temp"; a tag without a title leaves its place empty.
    for (const HistoryColumn &column : m_definition.columns) {
        if (column.tagId == -1) {
            sql += QStringLiteral(" ,DateTime");
            *header += QStringLiteral(",-1");
        } else if (column.tagId < 1) {
            sql += QStringLiteral(" , ' '");
            *header += QStringLiteral(",");
        } else {
            sql += QStringLiteral(" ,Tag_%1").arg(column.tagId);
            *header += QLatin1Char(',') + titles.value(column.tagId);
        }
    }
    return sql + QStringLiteral(" from ") + tableName() + QStringLiteral(" where id > 0 and ##") + orderClause();
}
