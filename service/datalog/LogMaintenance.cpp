/*
 * Clears logs and copies rows between data logs, keeping the tables, the stored ring state and the
 * registry in step. The registry supplies a log's configuration and ring state, and the location
 * in that configuration selects the storage connection to work on. Database changes run in a
 * transaction that is rolled back when its commit fails. Where ring state changes, the registry is
 * updated only after the commit, so a failed operation does not leave it ahead of the database.
 */
#include "LogMaintenance.h"

#include "LogRegistry.h"
#include "LogRing.h"
#include "LogSchema.h"
#include "LogStorage.h"
#include "PanelDebug.h"
#include "RecordTime.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// Expects a query that is already prepared and has its values bound. The operation name only
// labels the debug output; the caller decides whether a failure ends its transaction.
bool execLogged(QSqlQuery &query, const char *operation)
{
    if (query.exec())
        return true;
    PANEL_DEBUG << "DatalogThread" << operation << query.lastError().text();
    return false;
}

} // namespace

LogMaintenance::LogMaintenance(LogRegistry &registry, LogStorage &storage)
    : m_registry(registry)
    , m_storage(storage)
{
}

// Tries the most detailed format first; a format has to match the whole text, so "2024-03-05
// 10:30" fails the first two and is taken by the third with zero seconds. A bare date means
// midnight at its start, so as the end of a copy window it leaves out the rest of that day. Text
// that fits no format gives an invalid QDateTime, which callers must check.
QDateTime LogMaintenance::parseDateTime(const QString &text)
{
    for (const char *format : { "yyyy-MM-dd hh:mm:ss.zzz", "yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd hh:mm", "yyyy-MM-dd" }) {
        const QDateTime dt = QDateTime::fromString(text.trimmed(), QLatin1String(format));
        if (dt.isValid())
            return dt;
    }
    return QDateTime();
}

// Empties a log by setting its line count and position to zero; the rows themselves stay in the
// table. SeqNum and OldPos keep their values here, unlike in clearAlarmCacheSql().
bool LogMaintenance::clearLog(int logId, bool dataLog)
{
    const LogRegistry::Kind kind = dataLog ? LogRegistry::Data : LogRegistry::Alarm;
    LogEntry e;
    if (!m_registry.entry(kind, logId, &e) || !e.isValid())
        return false;
    QSqlDatabase db = m_storage.connection(e.config.locationNumber());
    if (!db.isValid() || !db.isOpen())
        return false;
    db.transaction();
    QSqlQuery query(db);
    query.prepare(QStringLiteral("update %1 set LineCount = 0, CurrPos = 0 WHERE Id = ?")
                      .arg(QLatin1String(dataLog ? "DataLogFileInfo" : "AlarmLogFileInfo")));
    query.addBindValue(logId);
    const bool ok = execLogged(query, "clearLog");
    // The commit is tried only when the update succeeded; either failure ends in the rollback and
    // leaves the registry as it was.
    if (!ok || !db.commit()) {
        db.rollback();
        return false;
    }
    ST_LOGGINGINFO ring = e.ring;
    ring.LineCount = 0;
    ring.CurrPos = 0;
    m_registry.resetForClear(kind, logId, ring);
    return true;
}

// Deletes the stored rows and then resets the ring state through clearAlarmCacheSql(). These are
// two transactions in turn, the second starting only after the first has been committed, so the
// result is true only when both succeeded.
bool LogMaintenance::clearAlarmLogRows(int logId)
{
    LogEntry e;
    if (!m_registry.entry(LogRegistry::Alarm, logId, &e) || !e.isValid())
        return false;
    QSqlDatabase db = m_storage.connection(e.config.locationNumber());
    if (!db.isValid() || !db.isOpen())
        return false;
    // The table name is built from the log's number, never from outside text.
    const QString table = LogSchema::alarmTable(logId);
    db.transaction();
    QSqlQuery query(db);
    QSqlQuery sequence(db);
    // Takes the table's autoincrement counter back to 0, so numbering in the emptied table starts
    // at 1 again. An update that matches no row is not an error in SQLite.
    sequence.prepare(QStringLiteral("update sqlite_sequence set seq = 0 where name = ?"));
    sequence.addBindValue(table);
    if (!query.exec(QStringLiteral("delete from %1").arg(table)) || !execLogged(sequence, "clearAlarmLogRows")
        || !db.commit()) {
        qWarning() << "alarm log" << logId << "not cleared:" << query.lastError().text();
        db.rollback();
        return false;
    }
    return clearAlarmCacheSql(logId);
}

// Resets the ring state alone, in the info table and then in the registry, without touching the
// alarm rows. All four counters go back together, so that no sequence number or old position from
// before the clear is carried on.
bool LogMaintenance::clearAlarmCacheSql(int logId)
{
    LogEntry e;
    if (!m_registry.entry(LogRegistry::Alarm, logId, &e) || !e.isValid())
        return false;
    QSqlDatabase db = m_storage.connection(e.config.locationNumber());
    if (!db.isValid() || !db.isOpen())
        return false;
    db.transaction();
    QSqlQuery query(db);
    query.prepare(QStringLiteral("update AlarmLogFileInfo set LineCount = 0, CurrPos = 0, SeqNum = 0, OldPos = 0 "
                                 "WHERE Id = ?"));
    query.addBindValue(logId);
    if (!execLogged(query, "clearAlarmCacheSql") || !db.commit()) {
        db.rollback();
        return false;
    }
    ST_LOGGINGINFO ring = e.ring;
    ring.LineCount = 0;
    ring.CurrPos = 0;
    ring.SeqNum = 0;
    ring.OldPos = 0;
    m_registry.resetForClear(LogRegistry::Alarm, logId, ring);
    return true;
}

// Empties the group tables that belong to one data log. The project database tells which groups
// have this log as their RecordId, while their tables lie in the database at the log's own
// location, hence the two connections. A log without such groups still gives true.
bool LogMaintenance::clearGroupLog(int dataLogId)
{
    QSqlDatabase project = LogSchema::projectDatabase();
    if (!project.isOpen())
        return false;
    QSqlQuery groups(project);
    groups.prepare(QStringLiteral("select GroupId, RecordId from GroupRecord where GroupId > 1 and RecordId = ?"));
    groups.addBindValue(dataLogId);
    if (!execLogged(groups, "clearGroupLog"))
        return false;
    // The configuration is enough here, since the location is all that is needed; the log's own
    // ring state is neither read nor changed.
    LogConfig c;
    if (!m_registry.config(LogRegistry::Data, dataLogId, &c))
        return false;
    QSqlDatabase db = m_storage.connection(c.locationNumber());
    if (!db.isValid() || !db.isOpen())
        return false;
    db.transaction();
    QSqlQuery query(db);
    while (groups.next()) {
        const QString table = LogSchema::groupTable(groups.value(0).toInt());
        // An empty group table has RowCount 0 but CurrentRow 1, unlike the data and alarm rings,
        // whose position is reset to 0.
        query.prepare(QStringLiteral("Update GroupLogCurIndex SET RowCount = 0, CurrentRow = 1 where TabName = ?"));
        query.addBindValue(table);
        execLogged(query, "clearGroupLog");
        query.prepare(QStringLiteral("DELETE FROM ") + table);
        execLogged(query, "clearGroupLog");
        query.prepare(QStringLiteral("DELETE FROM sqlite_sequence where name = ?"));
        query.addBindValue(table);
        execLogged(query, "clearGroupLog");
    }
    if (!db.commit()) {
        PANEL_DEBUG << "DatalogThread" << "clearGroupLog" << db.lastError().text();
        db.rollback();
        return false;
    }
    return true;
}

// Appends the source rows of a time window to another log's ring under a new tag id and name.
// Returns the number of rows copied, or -1 when an argument, a log, a database or a statement
// fails; in that case the destination is rolled back.
int LogMaintenance::copyDataLog(int fromLogId, int toLogId, const QString &from, const QString &to, int tagId,
                                const QString &tagName)
{
    if (fromLogId <= 0 || toLogId <= 0 || tagId <= 0 || tagName.isEmpty())
        return -1;
    const QDateTime fromTime = parseDateTime(from);
    const QDateTime toTime = parseDateTime(to);
    if (!fromTime.isValid() || !toTime.isValid()) {
        PANEL_DEBUG << "DatalogThread" << "copyDataLog" << "not a date-time:" << from << to;
        return -1;
    }
    LogEntry source;
    LogEntry dest;
    if (!m_registry.entry(LogRegistry::Data, fromLogId, &source) || !source.isValid()
        || !m_registry.entry(LogRegistry::Data, toLogId, &dest) || !dest.isValid())
        return -1;
    QSqlDatabase sourceDb = m_storage.connection(source.config.locationNumber());
    QSqlDatabase destDb = m_storage.connection(dest.config.locationNumber());
    if (!sourceDb.isOpen() || !destDb.isOpen())
        return -1;
    QSqlQuery select(sourceDb);
    // The window is the panel's zone now: rows by their instant, each copied with it.
    select.prepare(QStringLiteral("select RowCount,TagName,Value,Validity,DateTime,ValId,%1 from %2 where TagName != "
                                  "'######' and %3 order by %4")
                       .arg(RecordTime::column(), LogSchema::dataTable(fromLogId),
                            RecordTime::rangeSql(RecordTime::key(fromTime), RecordTime::key(toTime),
                                                 QStringLiteral("datetime(DateTime) between datetime(?) and datetime(?)")),
                            RecordTime::orderSql(QStringLiteral("datetime(DateTime)"), false)));
    // The parsed times are bound in one full format whatever the caller's text looked like:
    // "2024-03-05" goes in as "2024-03-05 00:00:00.000".
    select.addBindValue(fromTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")));
    select.addBindValue(toTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")));
    if (!execLogged(select, "copyDataLog"))
        return -1;
    const QString table = LogSchema::dataTable(toLogId);
    destDb.transaction();
    QSqlQuery insert(destDb);
    QSqlQuery update(destDb);
    // clearLog() leaves old rows in place, so an insert can meet a row that already has its
    // number; OR REPLACE lets the new row take its place.
    insert.prepare(QStringLiteral("INSERT OR REPLACE INTO '%1' (RowCount, TagName, Value, Validity, DateTime, ValId, "
                                  "UtcMs) VALUES ( ?,?,?,?,?,?,?)")
                       .arg(table));
    update.prepare(QStringLiteral("UPDATE '%1' SET TagName=?,Value=?,Validity=?,DateTime=?,ValId=?,UtcMs=? WHERE RowCount=?")
                       .arg(table));
    // A working copy: the registry keeps its own state until the commit below has succeeded.
    ST_LOGGINGINFO ring = dest.ring;
    const LogConfig &c = dest.config;
    int copied = 0;
    bool ok = true;
    // Only a destination in ring mode (above 1) takes rows; with mode 0 or 1 the loop never starts
    // and the result is 0.
    while (ok && c.isRing() && select.next()) {
        const LogRing::Step step = LogRing::next(ring, c.mode, false, c.maxRows, c.warnPercent);
        QSqlQuery &q = step.action == LogRing::Insert ? insert : update;
        if (step.action == LogRing::Insert) {
            // Columns 2, 3, 4 and 6 (value, validity, time and instant) come from the source row;
            // its number, tag name and tag id are replaced.
            for (const QVariant &v : { QVariant(step.position), QVariant(tagName), select.value(2), select.value(3),
                                       select.value(4), QVariant(tagId), select.value(6) })
                q.addBindValue(v);
        } else {
            // The position is bound last here because it belongs to the WHERE clause, the final
            // placeholder of the update.
            for (const QVariant &v : { QVariant(tagName), select.value(2), select.value(3), select.value(4),
                                       QVariant(tagId), select.value(6), QVariant(step.position) })
                q.addBindValue(v);
        }
        ok = execLogged(q, "copyDataLog");
        copied += ok ? 1 : 0;
    }
    // Releases both statements so that neither is still active on the connection when it commits.
    insert.finish();
    update.finish();
    // Saved in the same transaction as the rows, so the stored ring state and the table change
    // together or not at all.
    ok = ok && LogStorage::updateLoggingInfoToDB(1, destDb, toLogId, ring);
    if (!ok || !destDb.commit()) {
        destDb.rollback();
        return -1;
    }
    m_registry.setRing(LogRegistry::Data, toLogId, ring);
    return copied;
}
