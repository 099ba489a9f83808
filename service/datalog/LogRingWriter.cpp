/*
 * Moves queued data, alarm and group rows into the SQLite files, with one transaction per location
 * and pass. A pass runs beginPass, then the write methods, then endPass or abortPass. Each log
 * writes inside a savepoint, so its failure can be undone without losing what other logs wrote to
 * the same location. Ring states, counts of taken rows and notices are staged in m_pass and go out
 * only after the commit. Data and alarm rows stay in the registry until then, while group rows
 * leave m_groupRows at once and are put back when the commit does not happen.
 */
#include "LogRingWriter.h"

#include "LogNotices.h"
#include "LogRegistry.h"
#include "LogRing.h"
#include "LogSchema.h"
#include "PanelDebug.h"

#include <QSqlError>

#include <cstdio>

namespace {

constexpr int SystemAlarmFull = 100001;
constexpr int SystemAlarmFillWarning = 100002;
constexpr int SystemAlarmMediumFull = 100007;

bool isDiskFull(const QSqlError &error)
{
    return error.nativeErrorCode() == QLatin1String("13");
}

// Locked (busy) or full: every further statement on the file would fail or wait as well.
bool endsLocationPass(const QSqlError &error)
{
    // SQLITE_BUSY is 5, SQLITE_LOCKED 6 and SQLITE_FULL 13; nativeErrorCode gives them as text.
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("5") || code == QLatin1String("6") || code == QLatin1String("13");
}

QString fullContent(const QString &name) { return QStringLiteral("__#ARG#__%1").arg(name); }

// A time of 0 or less is bound as a null of integer type, so UtcMs holds either a positive time or
// NULL.
QVariant timeKey(qint64 utcMs) { return utcMs > 0 ? QVariant(utcMs) : QVariant(QVariant::LongLong); }

} // namespace

LogRingWriter::LogRingWriter(LogRegistry &registry, LogStorage &storage, LogNotices &notices)
    : m_registry(registry)
    , m_storage(storage)
    , m_notices(notices)
{
    m_dataBuf.reserve(1024);
    m_alarmBuf.reserve(1024);
}

// --- group queue -------------------------------------------------------------

bool LogRingWriter::appendGroup(const PendingGroupRow &row, int *waiting)
{
    QMutexLocker lock(&m_groupMutex);
    // At the limit the new row is refused and counted, and the waiting ones are kept; the caller
    // gets the queue length in both cases.
    if (int(m_groupRows.size()) >= MaxGroupRows) {
        ++m_droppedGroupRows;
        *waiting = int(m_groupRows.size());
        return false;
    }
    m_groupRows.push_back(row);
    *waiting = int(m_groupRows.size());
    return true;
}

int LogRingWriter::groupWaiting() const
{
    QMutexLocker lock(&m_groupMutex);
    return int(m_groupRows.size());
}

quint64 LogRingWriter::droppedGroupRows() const
{
    QMutexLocker lock(&m_groupMutex);
    return m_droppedGroupRows;
}

// Walks backwards because push_front reverses the order: rows A, B, C of the pass and a waiting D
// become A, B, C, D. The limit is not checked, so the queue may exceed MaxGroupRows for a while;
// appendGroup refuses new rows until it has drained.
void LogRingWriter::requeueGroupRows(LocationPass &pass)
{
    QMutexLocker lock(&m_groupMutex);
    for (auto it = pass.groupRows.rbegin(); it != pass.groupRows.rend(); ++it)
        m_groupRows.push_front(*it);
    pass.groupRows.clear();
}

// --- pass frame --------------------------------------------------------------

void LogRingWriter::beginPass()
{
    // The pass before must have gone through endPass or abortPass, as group rows still held in a
    // slot would be lost by this reset. A location that is unusable, closed or without a
    // transaction stays inactive; openLocation turns its logs away, and their data and alarm rows
    // wait in the registry.
    for (int location = 0; location < LogStorage::LocationCount; ++location) {
        LocationPass &pass = m_pass[location];
        pass = LocationPass();
        if (!m_storage.isUsable(location))
            continue;
        QSqlDatabase db = m_storage.connection(location);
        if (!db.isValid() || !db.isOpen())
            continue;
        pass.active = db.transaction();
        if (!pass.active)
            PANEL_DEBUG << "DatalogThread" << "beginPass" << "[" << location << "]" << db.lastError().text();
    }
}

bool LogRingWriter::openLocation(int location, QSqlDatabase *db)
{
    if (location < 0 || location >= LogStorage::LocationCount)
        return false;
    const LocationPass &pass = m_pass[location];
    if (!pass.active || pass.failed)
        return false;
    *db = m_storage.connection(location);
    return db->isValid() && db->isOpen();
}

bool LogRingWriter::savepoint(QSqlDatabase &db, const char *verb)
{
    QSqlQuery query(db);
    return query.exec(QLatin1String(verb));
}

// A failed location is rolled back as a whole in endPass. The full flag is kept apart because it
// also leads to the notice about a full medium, which a locked file must not raise.
void LogRingWriter::noteFailure(int location, const QSqlError &error)
{
    if (endsLocationPass(error))
        m_pass[location].failed = true;
    if (isDiskFull(error))
        m_pass[location].full = true;
}

// Each location is committed on its own, so a failure on one leaves the others stored. After a
// failure the group rows return to their queue; data and alarm rows never left the registry, so
// the next pass writes them again from the old ring state.
bool LogRingWriter::endPass()
{
    bool allDone = true;
    for (int location = 0; location < LogStorage::LocationCount; ++location) {
        LocationPass &pass = m_pass[location];
        if (!pass.active)
            continue;
        QSqlDatabase db = m_storage.connection(location);
        const bool committed = !pass.failed && db.isValid() && db.commit();
        if (!committed) {
            const QSqlError error = db.isValid() ? db.lastError() : QSqlError();
            PANEL_DEBUG << "DatalogThread" << "commit" << "[" << location << "]" << error.text();
            if (db.isValid())
                db.rollback();
            // The notice goes out once per episode: m_diskFull is set with it and cleared by the
            // next successful commit on this location.
            if ((pass.full || isDiskFull(error)) && !m_diskFull[location]) {
                m_diskFull[location] = true;
                m_notices.logSystemAlarm(SystemAlarmMediumFull, QStringLiteral("__#ARG#__"));
            }
            requeueGroupRows(pass);
            pass = LocationPass();
            allDone = false;
            continue;
        }
        m_diskFull[location] = false;
        // The registry follows first, so that whoever handles a notice finds the new ring state
        // and the written rows gone from the queue. Before the commit a notice could still be made
        // untrue by a rollback.
        for (const Staged &s : pass.staged)
            m_registry.commitRows(LogRegistry::Kind(s.kind), s.id, s.taken, s.ring, s.full, s.warnRaised);
        for (const Notice &n : pass.notices) {
            if (n.kind == 0)
                m_notices.logOverflow(n.alarm, n.id);
            else if (n.kind == 1)
                m_notices.logSystemAlarm(n.id, n.content);
            else
                m_notices.alarmRowsStored();
        }
        pass = LocationPass();
    }
    return allDone;
}

void LogRingWriter::abortPass()
{
    for (int location = 0; location < LogStorage::LocationCount; ++location) {
        LocationPass &pass = m_pass[location];
        if (pass.active) {
            QSqlDatabase db = m_storage.connection(location);
            if (db.isValid())
                db.rollback();
        }
        requeueGroupRows(pass);
        pass = LocationPass();
    }
}

// --- data logs ---------------------------------------------------------------

void LogRingWriter::writeDataToLogFile(const Interrupted &interrupted, int onlyId)
{
    const QList<int> ids = m_registry.ids(LogRegistry::Data);
    for (int id : ids) {
        if (onlyId >= 0 && id != onlyId)
            continue;
        if (interrupted())
            return;
        writeDataLog(id, interrupted);
    }
}

// The position is bound last in the update, for its WHERE clause, and first in the insert. SQLite
// counts every matched row as affected, even when its values do not change, so 0 means that the
// slot has no row and the insert has to follow.
bool LogRingWriter::execDataRow(QSqlQuery &insert, QSqlQuery &update, const PendingDataRow &row, int position,
                                bool isInsert)
{
    const QString dateTime = row.date + QLatin1Char(' ') + row.time;
    if (!isInsert) {
        update.bindValue(0, row.tagName);
        update.bindValue(1, row.value);
        update.bindValue(2, int(row.validity));
        update.bindValue(3, dateTime);
        update.bindValue(4, row.tagId);
        update.bindValue(5, timeKey(row.utcMs));
        update.bindValue(6, position);
        if (!update.exec()) {
            m_lastError = update.lastError();
            PANEL_DEBUG << "DatalogThread" << "writeDataToLogFile" << m_lastError.text();
            return false;
        }
        if (update.numRowsAffected() > 0)
            return true;
        // The row is not in the table (it was re-created): write it anew.
    }
    insert.bindValue(0, position);
    insert.bindValue(1, row.tagName);
    insert.bindValue(2, row.value);
    insert.bindValue(3, int(row.validity));
    insert.bindValue(4, dateTime);
    insert.bindValue(5, row.tagId);
    insert.bindValue(6, timeKey(row.utcMs));
    if (insert.exec())
        return true;
    m_lastError = insert.lastError();
    PANEL_DEBUG << "DatalogThread" << "writeDataToLogFile" << m_lastError.text();
    return false;
}

// The flag lives in the staged copy: a commit carries it to the registry, which silences the
// warning until resetForClear. A rollback forgets it together with the notice, so the retry warns
// again.
void LogRingWriter::noteFillWarning(Staged &staged, LocationPass &pass, const LogConfig &c)
{
    if (staged.warnRaised)
        return;
    staged.warnRaised = true;
    pass.notices.push_back({ 1, false, SystemAlarmFillWarning,
                             QStringLiteral("__#ARG#__%1##%2").arg(c.name).arg(c.warnPercent) });
}

// Closes the savepoint of one data or alarm log. On success the result joins pass.staged and waits
// for the commit. On failure ROLLBACK TO undoes the rows but leaves the savepoint itself open, so
// a RELEASE must follow before the next log opens its own.
bool LogRingWriter::finishLog(QSqlDatabase &db, int location, const Staged &staged, const char *savepointName,
                              size_t noticesBefore, bool ok)
{
    LocationPass &pass = m_pass[location];
    const int stateType = staged.kind == LogRegistry::Data ? 1 : 2;
    // The ring state is written inside the same savepoint as the rows, so both are kept or undone
    // together. A log that took no row has no new state to write.
    if (ok && staged.taken > 0)
        ok = LogStorage::updateLoggingInfoToDB(stateType, db, staged.id, staged.ring);
    if (ok) {
        savepoint(db, QByteArray("RELEASE ").append(savepointName).constData());
        pass.staged.push_back(staged);
        return true;
    }
    // Never drop the table on a write error: the rows stay queued for the next pass.
    PANEL_DEBUG << "DatalogThread" << savepointName << "[" << location << "]" << m_lastError.text()
                << m_lastError.type();
    // Without the transaction (SQLite ended it on the error) nothing more goes to this file in this pass.
    if (!savepoint(db, QByteArray("ROLLBACK TO ").append(savepointName).constData())
        || !savepoint(db, QByteArray("RELEASE ").append(savepointName).constData()))
        pass.failed = true;
    // Takes back only what this log added; notices of logs already released on this location stay.
    pass.notices.resize(noticesBefore);
    noteFailure(location, m_lastError);
    return false;
}

// Works on copies: e holds the registry's state at the start and m_dataBuf the waiting rows.
// LogRing moves only staged.ring, so an early return or a rollback leaves the rows queued and the
// registry's ring where it was.
void LogRingWriter::writeDataLog(int id, const Interrupted &interrupted)
{
    LogEntry e;
    if (!m_registry.entry(LogRegistry::Data, id, &e))
        return;
    if (!e.isValid()) {
        PANEL_DEBUG << "[" << id << "]dataLogInfo is not valid!";
        return;
    }
    const int location = e.config.locationNumber();
    QSqlDatabase db;
    if (m_registry.waiting(LogRegistry::Data, id) == 0 || !openLocation(location, &db))
        return;
    const int n = m_registry.peekData(id, LogRegistry::MaxWaitingRows, m_dataBuf);
    LocationPass &pass = m_pass[location];
    Staged staged { LogRegistry::Data, id, 0, e.ring, e.full, e.warnRaised };
    if (e.full) {
        // Rows queued before the log filled up can never be written.
        staged.taken = n;
        pass.staged.push_back(staged);
        return;
    }
    const QString table = LogSchema::dataTable(id);
    if (!savepoint(db, "SAVEPOINT datalog"))
        return;
    QSqlQuery insert(db);
    QSqlQuery update(db);
    bool ok = insert.prepare(QStringLiteral("INSERT OR REPLACE INTO '%1' (RowCount, TagName, Value, Validity, "
                                            "DateTime, ValId, UtcMs) VALUES ( ?,?,?,?,?,?,?)")
                                 .arg(table))
        && update.prepare(QStringLiteral("UPDATE '%1' SET TagName=?,Value=?,Validity=?,DateTime=?,ValId=?,UtcMs=? WHERE "
                                         "RowCount=?")
                              .arg(table));
    if (!ok)
        m_lastError = insert.lastError().isValid() ? insert.lastError() : update.lastError();
    const size_t noticesBefore = pass.notices.size();
    const LogConfig &c = e.config;
    for (int i = 0; ok && i < n; ++i) {
        if (interrupted())
            break;
        LogRing::Step step = LogRing::next(staged.ring, c.mode, false, c.maxRows, c.warnPercent);
        // The refused row counts as taken, since the log has no place for it. In a stop mode with
        // maxRows 100, rows 1 to 100 are written and row 101 raises the overflow; the rows behind
        // it are discarded by the e.full branch of a later pass.
        if (step.action == LogRing::Refuse) {
            staged.full = true;
            ++staged.taken;
            pass.notices.push_back({ 0, false, id, QString() });
            pass.notices.push_back({ 1, false, SystemAlarmFull, fullContent(c.name) });
            break;
        }
        ok = execDataRow(insert, update, m_dataBuf[size_t(i)], step.position, step.action == LogRing::Insert);
        if (!ok)
            break;
        ++staged.taken;
        if (step.reachedWarn)
            noteFillWarning(staged, pass, c);
    }
    insert.finish();
    update.finish();
    // A missing table shows up as a failed prepare. It is created after finishLog has rolled back
    // to the savepoint, because that rollback would remove it again; the rows go in with a later
    // pass.
    if (!finishLog(db, location, staged, "datalog", noticesBefore, ok) && !db.tables().contains(table))
        LogSchema::createDataTable(db, id);
}

// --- alarm logs --------------------------------------------------------------

QString LogRingWriter::composeAlarmText(const QString &text1, const QString &text2, int number, int classId,
                                        int fourth)
{
    // Each field, the leading 3 included, follows a separator. Texts a and b with number 5, class
    // 2 and fourth 1 give A@POUND3A@POUNDaA@POUNDbA@POUND5A@POUND2A@POUND1.
    const QString sep = QStringLiteral("A@POUND");
    return QStringLiteral("%1%2").arg(sep).arg(3) + sep + text1 + sep + text2 + sep + QString::number(number) + sep
        + QString::number(classId) + sep + QString::number(fourth);
}

// Adds at most one notice of stored alarms per call, whatever the number of logs, so the alarm
// views reload once. It is tied to the location of the last log that stored rows and goes out
// after that location's commit. An interruption still adds it for the logs already written.
void LogRingWriter::writeAlarmToLogFile(const Interrupted &interrupted)
{
    bool stored = false;
    int lastLocation = -1;
    const QList<int> ids = m_registry.ids(LogRegistry::Alarm);
    for (int id : ids) {
        if (interrupted())
            break;
        bool storedHere = false;
        writeAlarmLog(id, interrupted, &storedHere);
        if (storedHere) {
            stored = true;
            LogConfig c;
            if (m_registry.config(LogRegistry::Alarm, id, &c))
                lastLocation = c.locationNumber();
        }
    }
    if (stored && lastLocation >= 0)
        m_pass[lastLocation].notices.push_back({ 2, true, 0, QString() });
}

bool LogRingWriter::execAlarmRow(QSqlQuery &insert, QSqlQuery &update, QSqlQuery &replace, const PendingAlarmRow &row,
                                 bool storeText, int position, bool isInsert)
{
    const QString text = storeText ? row.text : QString(QLatin1String(""));
    const QString connectName = storeText ? row.connectName : QString(QLatin1String(""));
    // The order matches the column list of all three statements. The 11 values take places 0 to 10
    // in the insert and the update, which has the position at 11; the replace has the position at
    // 0 and the values at 1 to 11.
    const QVariant values[] = { text, row.number, row.time, row.date, int(row.state), int(row.category),
                                int(row.classId), row.groupId, connectName, row.gradeId, timeKey(row.utcMs) };
    constexpr int columns = int(sizeof(values) / sizeof(values[0]));
    QSqlQuery *query = isInsert ? &insert : &update;
    for (int i = 0; i < columns; ++i)
        query->bindValue(i, values[i]);
    if (!isInsert)
        query->bindValue(columns, position);
    if (!query->exec()) {
        m_lastError = query->lastError();
        PANEL_DEBUG << "DatalogThread" << "writeAlarmToLogFile" << m_lastError.text();
        return false;
    }
    // An insert ignores the position, since SQLite numbers the new row. An update that matched
    // nothing falls through to the replace, which writes the row under the number asked for.
    if (isInsert || query->numRowsAffected() > 0)
        return true;
    replace.bindValue(0, position);
    for (int i = 0; i < columns; ++i)
        replace.bindValue(i + 1, values[i]);
    if (replace.exec())
        return true;
    m_lastError = replace.lastError();
    PANEL_DEBUG << "DatalogThread" << "writeAlarmToLogFile" << m_lastError.text();
    return false;
}

void LogRingWriter::writeAlarmLog(int id, const Interrupted &interrupted, bool *stored)
{
    LogEntry e;
    if (!m_registry.entry(LogRegistry::Alarm, id, &e) || !e.isValid())
        return;
    const int location = e.config.locationNumber();
    QSqlDatabase db;
    if (m_registry.waiting(LogRegistry::Alarm, id) == 0 || !openLocation(location, &db))
        return;
    const int n = m_registry.peekAlarm(id, LogRegistry::MaxWaitingRows, m_alarmBuf);
    LocationPass &pass = m_pass[location];
    Staged staged { LogRegistry::Alarm, id, 0, e.ring, e.full, e.warnRaised };
    if (e.full) {
        staged.taken = n;
        pass.staged.push_back(staged);
        return;
    }
    const QString table = LogSchema::alarmTable(id);
    if (!savepoint(db, "SAVEPOINT alarmlog"))
        return;
    // Row numbers given by SQLite need not start at 1, so ring slots are counted from the row this
    // select returns: with first 41, slot 3 is row 43. An empty or unreadable table leaves 1, and
    // slot and row number are equal. The inner scope ends the select before the table is written.
    int first = 1;
    {
        QSqlQuery query(db);
        if (query.exec(QStringLiteral("select RowCount from '%1' limit 1").arg(table))) {
            if (query.next())
                first = query.value(0).toInt();
        } else {
            PANEL_DEBUG << "DatalogThread" << "writeAlarmToLogFile" << query.lastError().text();
        }
    }
    const QString columns = QStringLiteral("Text,Number,Time,Date,State,Category,ClassId,GroupId,ConnectName,GradeId,UtcMs");
    QSqlQuery insert(db);
    QSqlQuery update(db);
    QSqlQuery replace(db);
    bool ok = insert.prepare(QStringLiteral("INSERT INTO '%1' (%2) VALUES ( ?,?,?,?,?,?,?,?,?,?,?)").arg(table, columns))
        && update.prepare(QStringLiteral("UPDATE '%1' SET Text=?,Number=?,Time=?,Date=?,State=?,Category=?,ClassId=?,"
                                         "GroupId=?,ConnectName=?,GradeId=?,UtcMs=? WHERE RowCount=?")
                              .arg(table))
        && replace.prepare(QStringLiteral("INSERT OR REPLACE INTO '%1' (RowCount,%2) VALUES ( ?,?,?,?,?,?,?,?,?,?,?,?)")
                               .arg(table, columns));
    if (!ok)
        m_lastError = insert.lastError().isValid() ? insert.lastError()
            : update.lastError().isValid()        ? update.lastError()
                                                  : replace.lastError();
    const size_t noticesBefore = pass.notices.size();
    const LogConfig &c = e.config;
    for (int i = 0; ok && i < n; ++i) {
        if (interrupted())
            break;
        LogRing::Step step = LogRing::next(staged.ring, c.mode, true, c.maxRows, c.warnPercent);
        if (step.action == LogRing::Refuse) {
            staged.full = true;
            ++staged.taken;
            break;
        }
        const int position = c.isRing() ? first - 1 + step.position : step.position;
        ok = execAlarmRow(insert, update, replace, m_alarmBuf[size_t(i)], c.storeText, position,
                          step.action == LogRing::Insert);
        if (!ok)
            break;
        ++staged.taken;
        if (step.reachedWarn)
            noteFillWarning(staged, pass, c);
        // In mode 0 the row that fills the alarm log is itself written and raises the notice: with
        // maxRows 100 that is row 100, where a data log waits for row 101. Rows behind it stay
        // queued for a later pass.
        if (step.overflow) {
            pass.notices.push_back({ 0, true, id, QString() });
            pass.notices.push_back({ 1, false, SystemAlarmFull, fullContent(c.name) });
            break;
        }
    }
    insert.finish();
    update.finish();
    replace.finish();
    if (finishLog(db, location, staged, "alarmlog", noticesBefore, ok))
        *stored = staged.taken > 0;
    else if (!db.tables().contains(table))
        LogSchema::createAlarmTable(db, id);
}

// --- group logs --------------------------------------------------------------

QString LogRingWriter::getGroupInsertIntoString(const QString &table, const QMap<int, QString> &values)
{
    // QMap iterates by ascending key and insertIntoDBOfGroupLog binds in the same order, which
    // ties each value to its column. Tags 3 and 7 in table G give INSERT INTO 'G' (Id, DateTime,
    // tag_3 , tag_7 ) VALUES ( ?,?,?,?).
    QString sql = QStringLiteral("INSERT INTO '") + table + QStringLiteral("' (Id, DateTime");
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        sql += QStringLiteral(", tag_%1 ").arg(it.key());
    sql += QStringLiteral(")") + QStringLiteral(" VALUES ( ?,?");
    for (int i = 0; i < values.size(); ++i)
        sql += QStringLiteral(",?");
    return sql + QStringLiteral(")");
}

QString LogRingWriter::getGroupUpdateString(const QString &table, const QMap<int, QString> &values, int row)
{
    // The row number goes into the text and is not bound, so the caller binds only the date-time
    // and then the values by key.
    QString sql = QStringLiteral("UPDATE '") + table + QStringLiteral("' SET DateTime = ?");
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        sql += QStringLiteral(", tag_%1 = ?").arg(it.key());
    return sql + QStringLiteral(" where Id = %1").arg(row);
}

// Needs an open savepoint of the caller: the row and its count in GroupLogCurIndex are two
// statements, and a failure of the second must undo the first. The insert is prepared for each row
// because its columns depend on the tags the row carries.
bool LogRingWriter::insertIntoDBOfGroupLog(QSqlQuery &query, const PendingGroupRow &row, const QString &table,
                                           int rowNumber)
{
    if (!query.prepare(getGroupInsertIntoString(table, row.values))) {
        m_lastError = query.lastError();
        return false;
    }
    query.addBindValue(rowNumber);
    query.addBindValue(row.dateTime);
    for (auto it = row.values.constBegin(); it != row.values.constEnd(); ++it)
        query.addBindValue(it.value());
    if (!query.exec()) {
        m_lastError = query.lastError();
        PANEL_DEBUG << "DatalogThread" << "insertIntoDBOfGroupLog" << m_lastError.text();
        return false;
    }
    query.prepare(QStringLiteral("Update GroupLogCurIndex SET RowCount = ? where TabName = ?"));
    query.addBindValue(rowNumber);
    query.addBindValue(table);
    if (query.exec())
        return true;
    m_lastError = query.lastError();
    return false;
}

// Returns 1 when the row is stored, 0 when it is given up and -1 when it must go back to the
// queue. A 0 covers an unknown log, a location that is not open, a table without an entry in
// GroupLogCurIndex, a full log and an error that does not end the pass.
int LogRingWriter::writeGroupRow(const PendingGroupRow &row, bool *endPass)
{
    LogConfig c;
    if (!m_registry.config(LogRegistry::Data, row.recordId, &c))
        return 0;
    const int location = c.locationNumber();
    // Checked before openLocation, which is false for a failed location too; the result would then
    // be 0 and the row would be lost instead of requeued.
    if (location >= 0 && location < LogStorage::LocationCount && m_pass[location].failed)
        return -1;
    QSqlDatabase db;
    if (!openLocation(location, &db))
        return 0;
    const QString table = LogSchema::groupTable(row.groupId);
    QSqlQuery query(db);
    query.prepare(QStringLiteral("select RowCount, CurrentRow from GroupLogCurIndex where TabName = ?"));
    query.addBindValue(table);
    if (!query.exec() || !query.next())
        return 0;
    const int rows = query.value(0).toInt();
    const int currentRow = query.value(1).toInt();
    query.finish();
    const int maxRows = c.maxRows;
    LocationPass &pass = m_pass[location];
    if (!savepoint(db, "SAVEPOINT grouplog"))
        return -1;
    bool ok = true;
    // The table first grows by Ids 1 to maxRows; after that the row at CurrentRow is overwritten
    // and CurrentRow moves on. With maxRows 3 and CurrentRow 3, Id 3 is overwritten and CurrentRow
    // becomes 1.
    if (c.mode == 2) {
        if (rows < maxRows) {
            ok = insertIntoDBOfGroupLog(query, row, table, rows + 1);
        } else {
            ok = query.prepare(getGroupUpdateString(table, row.values, currentRow));
            query.addBindValue(row.dateTime);
            for (auto it = row.values.constBegin(); it != row.values.constEnd(); ++it)
                query.addBindValue(it.value());
            ok = ok && query.exec();
            if (ok) {
                query.prepare(QStringLiteral("Update GroupLogCurIndex SET CurrentRow = ? where TabName = ?"));
                query.addBindValue(currentRow >= maxRows ? 1 : currentRow + 1);
                query.addBindValue(table);
                ok = query.exec();
            }
            if (!ok)
                m_lastError = query.lastError();
        }
    } else if (rows >= maxRows) {
        savepoint(db, "RELEASE grouplog");
        return 0;
    } else {
        const int d = rows + 1;
        ok = insertIntoDBOfGroupLog(query, row, table, d);
        // Comparing for equality gives each notice once while the count grows. The warning count
        // is rounded down: 80 % of 1001 rows is 80080 / 100 = 800. Notices follow a successful
        // insert, so the failure path has none to take back.
        if (ok && c.mode == 0 && d == maxRows) {
            pass.notices.push_back({ 0, false, row.recordId, QString() });
            pass.notices.push_back({ 1, false, SystemAlarmFull, fullContent(c.name) });
            *endPass = true;
        } else if (ok && c.mode == 1 && d == int(quint32(c.warnPercent) * quint32(maxRows) / 100)) {
            pass.notices.push_back({ 1, false, SystemAlarmFillWarning,
                                     QStringLiteral("__#ARG#__%1##%2").arg(c.name).arg(c.warnPercent) });
        }
    }
    query.finish();
    if (ok) {
        savepoint(db, "RELEASE grouplog");
        // The row is already off the queue, so this copy is what endPass or abortPass puts back if
        // the commit does not happen.
        pass.groupRows.push_back(row);
        return 1;
    }
    PANEL_DEBUG << "DatalogThread" << "writeGroupToLogFile" << "[" << location << "]" << m_lastError.text();
    // Without the transaction (SQLite ended it on the error) nothing more goes to this file in this pass.
    if (!savepoint(db, "ROLLBACK TO grouplog") || !savepoint(db, "RELEASE grouplog"))
        m_pass[location].failed = true;
    noteFailure(location, m_lastError);
    return m_pass[location].failed ? -1 : 0;
}

// Takes one row at a time under the lock and writes it without the lock, so appendGroup does not
// wait for the database. A mode 0 log that has just filled up ends the draining, and the remaining
// rows wait for a later pass.
void LogRingWriter::writeGroupToLogFile(const Interrupted &interrupted)
{
    for (;;) {
        if (interrupted())
            return;
        PendingGroupRow row;
        {
            QMutexLocker lock(&m_groupMutex);
            if (m_groupRows.empty())
                return;
            row = m_groupRows.front();
            m_groupRows.pop_front();
        }
        bool endPass = false;
        const int result = writeGroupRow(row, &endPass);
        if (result < 0) {
            // The medium is full: the row goes back and waits with the others.
            QMutexLocker lock(&m_groupMutex);
            // Put in front to keep the order: endPass later places the earlier rows of the failed
            // location before it. A locked file leads here as well as a full one.
            m_groupRows.push_front(row);
            return;
        }
        if (endPass)
            return;
    }
}
