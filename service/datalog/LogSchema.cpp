/*
 * Turns the project's log configuration into tables in the log databases, and into configs and
 * ring states in the registry. For a data or alarm log the config is registered first, then its
 * table is kept, emptied or created and the ring state adjusted to match. Group logs bring their
 * own CREATE statement from the project database and live beside the data log they refer to, so
 * initDataLog has to run before initGroupLog. Log connections are fetched here, not opened: the
 * storage must have opened a location before its tables can be set up.
 */
#include "LogSchema.h"

#include "LogConfigFile.h"
#include "LogRegistry.h"
#include "LogStorage.h"
#include "PanelDebug.h"
#include "RecordTime.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

namespace {

// Reports failure to the caller as well as the log, so that dependent statements can be chained
// and stop at the first error.
bool execLogged(QSqlQuery &query, const QString &sql, const char *operation)
{
    if (query.exec(sql))
        return true;
    PANEL_DEBUG << "DatalogThread" << operation << query.lastError().text();
    return false;
}

// The state of a ring with no rows yet: name and capacity come from the config, the counters keep
// the defaults of the struct.
ST_LOGGINGINFO freshRing(const LogConfig &c)
{
    ST_LOGGINGINFO ring;
    ring.RecordName = c.name;
    ring.MaxCount = c.maxRows;
    return ring;
}

} // namespace

LogSchema::LogSchema(LogRegistry &registry, LogStorage &storage)
    : m_registry(registry)
    , m_storage(storage)
{
}

// The result speaks for the table alone. A failed index is logged and tolerated, because rows can
// be written and read without it.
bool LogSchema::createDataTable(QSqlDatabase &db, int id)
{
    QSqlQuery query(db);
    const QString table = dataTable(id);
    if (!execLogged(query,
                    QStringLiteral("CREATE TABLE '%1' (RowCount INTEGER PRIMARY KEY AUTOINCREMENT,TagName TEXT,"
                                   "Value TEXT,Validity INTEGER,DateTime TEXT,ValId INTEGER,UtcMs INTEGER)")
                        .arg(table),
                    "createDataTable"))
        return false;
    execLogged(query, QStringLiteral("CREATE INDEX %1_index ON %1 (DateTime)").arg(table), "createDataTable");
    execLogged(query, keyIndexStatement(table), "createDataTable");
    return true;
}

// UtcMs stands last, where ALTER TABLE would also append a column, so new and upgraded files share
// one column order.
bool LogSchema::createAlarmTable(QSqlDatabase &db, int id)
{
    QSqlQuery query(db);
    return execLogged(query,
                      QStringLiteral("CREATE TABLE %1 (\n"
                                     "RowCount INTEGER PRIMARY KEY AUTOINCREMENT,\n"
                                     "Text TEXT,\n"
                                     "Number INTEGER,\n"
                                     "Time TEXT,\n"
                                     "Date TEXT,\n"
                                     "State INTEGER,\n"
                                     "Category INTEGER /*1--AnalogAlarm 2--DiscreteAlarm 3--SystemAlarm*/,\n"
                                     "ClassId INTEGER,\n"
                                     "GroupId INTEGER,\n"
                                     "ConnectName TEXT,\n"
                                     "GradeId INTEGER,\n"
                                     "UtcMs INTEGER\n"
                                     ");")
                          .arg(alarmTable(id)),
                      "createAlarmTable");
}

// Probes for the column by selecting it: an empty table still passes, because the statement merely
// has to prepare and run. A failing probe is taken to mean that the column is missing.
bool LogSchema::ensureTimeKey(QSqlDatabase &db, const QString &table, bool alarm)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("select %1 from '%2' limit 1").arg(RecordTime::column(), table))) {
        // A file written before the key existed: the column goes at the end,
        // where readers of the older columns do not see it, and the rows get
        // the instant their texts stand for in the zone the panel runs in now,
        // the best that is known of them (a text that does not read keeps NULL).
        const QString stored = alarm ? QStringLiteral("Date || ' ' || Time") : QStringLiteral("DateTime");
        // The UPDATE depends on the new column, so it runs only if the ALTER succeeded. Its IS
        // NULL condition limits it to rows that have no key yet.
        if (!execLogged(query, QStringLiteral("ALTER TABLE '%1' ADD COLUMN %2 INTEGER").arg(table, RecordTime::column()),
                        "ensureTimeKey")
            || !execLogged(query,
                           QStringLiteral("UPDATE '%1' SET %2 = %3 WHERE %2 IS NULL")
                               .arg(table, RecordTime::column(),
                                    RecordTime::textKeySql(stored, RecordTime::zoneOffsetNow())),
                           "ensureTimeKey"))
            return false;
    }
    // Reached for tables that already had the column too, so a data table that lacks just the
    // index gains it here. IF NOT EXISTS makes the repeat on later starts harmless.
    return alarm || execLogged(query, keyIndexStatement(table), "ensureTimeKey");
}

QString LogSchema::keyIndexStatement(const QString &table)
{
    // The data-log view pages by the key.
    return QStringLiteral("CREATE INDEX IF NOT EXISTS %1_key ON %1 (%2)").arg(table, RecordTime::column());
}

bool LogSchema::createGroupIndexTable(QSqlDatabase &db)
{
    QSqlQuery query(db);
    return execLogged(query,
                      QStringLiteral("CREATE TABLE 'GroupLogCurIndex' (Id INTEGER PRIMARY KEY AUTOINCREMENT,"
                                     "TabName TEXT,RowCount INTEGER,CurrentRow INTEGER)"),
                      "createGroupIndexTable");
}

QSqlDatabase LogSchema::projectDatabase()
{
    const QString defaultName = QLatin1String(QSqlDatabase::defaultConnection);
    if (!QSqlDatabase::contains(defaultName))
        return QSqlDatabase();
    // The runtime program opens the project database on its main thread; any
    // other thread reads it through a connection of its own.
    const QCoreApplication *app = QCoreApplication::instance();
    // Qt allows a connection to be used only in the thread that created it, hence the split
    // between the default connection and a clone per thread.
    if (app && QThread::currentThread() == app->thread())
        return QSqlDatabase::database(defaultName, true);
    // The counter is shared by all threads while the name is fixed once per thread: the first
    // caller gets datalogProject0, the next thread datalogProject1, and each keeps its name for
    // life.
    static QAtomicInt counter;
    thread_local const QString name = QStringLiteral("datalogProject%1").arg(counter.fetchAndAddOrdered(1));
    // The clone is made once per thread and starts out closed. The timeout has to be set before
    // the first opening below, as Qt applies connect options when a connection opens.
    if (!QSqlDatabase::contains(name)) {
        QSqlDatabase clone = QSqlDatabase::cloneDatabase(defaultName, name);
        clone.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(LogStorage::ReaderBusyTimeoutMs));
    }
    return QSqlDatabase::database(name, true);
}

// Works on the text alone, without parsing the columns. The name must match the table exactly,
// including case, once its quotes are removed.
bool LogSchema::isCreateStatementOf(const QString &sql, const QString &table)
{
    const QString s = sql.trimmed();
    if (!s.startsWith(QLatin1String("CREATE TABLE"), Qt::CaseInsensitive))
        return false;
    // A semicolon may only be the last character, so no second statement can follow. One inside a
    // quoted default value is refused as well.
    const int semicolon = s.indexOf(QLatin1Char(';'));
    if (semicolon >= 0 && semicolon != s.size() - 1)
        return false;
    // Cuts out what stands between CREATE TABLE (12 characters) and the first parenthesis. For
    // "CREATE TABLE if not exists 'GroupLog_5' (Id INTEGER)" that leaves "if not exists
    // 'GroupLog_5'"; dropping 13 more characters and the quotes gives GroupLog_5.
    const QString head = s.left(s.indexOf(QLatin1Char('('))).mid(12).trimmed();
    QString name = head;
    if (name.startsWith(QLatin1String("if not exists"), Qt::CaseInsensitive))
        name = name.mid(13).trimmed();
    name.remove(QLatin1Char('\'')).remove(QLatin1Char('"')).remove(QLatin1Char('`'));
    return name == table;
}

void LogSchema::initDataLog(const QByteArray &bytes)
{
    // Empty input leaves m_firstData set, so the first configuration that really arrives still
    // counts as the first one.
    if (bytes.isEmpty())
        return;
    for (const LogConfig &c : LogConfigFile::readDataLogs(bytes))
        initLog(c, false);
    // From now on a reload keeps the rows even of logs without the keep option, until
    // resetFirstInit is called.
    m_firstData = false;
}

void LogSchema::initAlarmLog(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    for (const LogConfig &c : LogConfigFile::readAlarmLogs(bytes))
        initLog(c, true);
    m_firstAlarm = false;
}

// Brings one log's table, registry entry and info row in line with its configuration. It can run
// again on a reload and then adapts what is already there.
void LogSchema::initLog(const LogConfig &c, bool alarm)
{
    const LogRegistry::Kind kind = alarm ? LogRegistry::Alarm : LogRegistry::Data;
    const int location = c.locationNumber();
    // Marks the location as in use, so that initAllDB checks it from now on. A negative number
    // means no location; the connection fetched next is then invalid and the log ends up waiting.
    if (location >= 0)
        m_storage.setPathCheck(location, true);
    QSqlDatabase db = m_storage.connection(location);
    m_registry.setConfig(kind, c.id, c);
    if (!db.isValid() || !db.isOpen()) {
        // No usable database: the log waits without a ring state until its location is there.
        PANEL_DEBUG << "DatalogThread" << "initLog" << "no database for log" << c.id << "at location" << c.location;
        return;
    }
    const QString table = alarm ? alarmTable(c.id) : dataTable(c.id);
    QSqlQuery query(db);
    // For a data log the SELECT serves as the existence test: it fails when the table or its
    // DateTime column is missing.
    const bool exists = alarm ? db.tables().contains(table)
                              : query.exec(QStringLiteral("select DateTime from %1 limit 1").arg(table));
    if (exists)
        ensureTimeKey(db, table, alarm);
    ST_LOGGINGINFO ring;
    const bool known = m_registry.ring(kind, c.id, &ring);
    const int infoType = alarm ? 2 : 1;
    if (known && exists) {
        // Rows survive if the log is configured to keep them or if this is not the first
        // initialisation; otherwise the log starts empty.
        if (c.keep || !(alarm ? m_firstAlarm : m_firstData)) {
            // Limits the counters to the new capacity: with maxRows lowered from 1000 to 500, a
            // LineCount of 800 and a CurrPos of 700 both become 500. The unsigned comparison makes
            // a negative LineCount look huge, so it is limited too.
            if (quint32(ring.LineCount) > quint32(c.maxRows))
                ring.LineCount = c.maxRows;
            if (ring.CurrPos > c.maxRows)
                ring.CurrPos = c.maxRows;
            ring.RecordName = c.name;
            ring.MaxCount = c.maxRows;
        } else {
            execLogged(query, QStringLiteral("drop table %1").arg(table), "initLog");
            if (alarm)
                createAlarmTable(db, c.id);
            else
                createDataTable(db, c.id);
            ring = freshRing(c);
        }
        // Registry and info row get the same state, whether it was adjusted or reset, so a later
        // reload from the file yields what is in memory.
        m_registry.setRing(kind, c.id, ring);
        LogStorage::updateLoggingInfoToDB(infoType, db, c.id, ring);
    } else {
        if (alarm)
            createAlarmTable(db, c.id);
        else
            createDataTable(db, c.id);
        // The info row must be inserted here because updateLoggingInfoToDB is a plain UPDATE and
        // creates no row.
        query.prepare(QStringLiteral("INSERT INTO %1(Id,RecordName,LineCount,MaxCount,CurrPos,SeqNum,OldPos)"
                                     "VALUES(?,?,?,?,?,?,?)")
                          .arg(QLatin1String(alarm ? "AlarmLogFileInfo" : "DataLogFileInfo")));
        const ST_LOGGINGINFO fresh = freshRing(c);
        for (const QVariant &v : { QVariant(c.id), QVariant(fresh.RecordName), QVariant(0), QVariant(c.maxRows),
                                   QVariant(0), QVariant(0), QVariant(-1) })
            query.addBindValue(v);
        // The registry takes the fresh ring only after its row is stored, so memory does not run
        // ahead of the file.
        if (query.exec())
            m_registry.setRing(kind, c.id, fresh);
        else
            PANEL_DEBUG << "DatalogThread" << "initLog" << query.lastError().text();
    }
}

// Reads the group definitions from the project database. RecordId names a data log, and the
// group's table goes into the database at that log's location.
void LogSchema::initGroupLog()
{
    QSqlDatabase project = projectDatabase();
    if (!project.isOpen())
        return;
    QSqlQuery query(project);
    if (!execLogged(query, QStringLiteral("select GroupId, RecordId,SqlCreate from GroupRecord where GroupId > 1 and RecordId > 0"),
                    "initGroupLog"))
        return;
    while (query.next()) {
        const int groupId = query.value(0).toInt();
        const int recordId = query.value(1).toInt();
        LogConfig config;
        // One bad row spoils only its own group.
        if (!m_registry.config(LogRegistry::Data, recordId, &config)) {
            PANEL_DEBUG << "DatalogThread" << "initGroupLog" << "group" << groupId << "names no data log" << recordId;
            continue;
        }
        QSqlDatabase db = m_storage.connection(config.locationNumber());
        if (!db.isValid() || !db.isOpen()) {
            PANEL_DEBUG << "DatalogThread" << "initGroupLog" << "no database for group" << groupId;
            continue;
        }
        initGroup(db, groupId, query.value(2).toString());
    }
}

// Makes the group's table match the project's statement and gives it a row in GroupLogCurIndex,
// which holds its write position.
void LogSchema::initGroup(QSqlDatabase &db, int groupId, const QString &sqlCreate)
{
    const QString table = groupTable(groupId);
    if (!isCreateStatementOf(sqlCreate, table)) {
        PANEL_DEBUG << "DatalogThread" << "initGroupLog" << "bad statement for" << table;
        return;
    }
    QSqlQuery query(db);
    bool created = false;
    query.prepare(QStringLiteral("select sql from sqlite_master where type = 'table' and name = ?"));
    query.addBindValue(table);
    const bool found = query.exec() && query.next();
    // The stored statement is compared as plain text. Any difference, such as an added column or
    // changed spacing, counts as a new layout: the table is dropped with its rows and created
    // again.
    if (!found || query.value(0).toString() != sqlCreate) {
        if (found && !execLogged(query, QStringLiteral("DROP TABLE ") + table, "initGroupLog"))
            return;
        if (!execLogged(query, sqlCreate, "initGroupLog"))
            return;
        created = true;
    }
    // The position table is shared by all groups in this database and is created when the first of
    // them needs it.
    const bool hasIndex = db.tables().contains(QStringLiteral("GroupLogCurIndex"));
    if (!hasIndex && !createGroupIndexTable(db))
        return;
    query.prepare(QStringLiteral("select Id from GroupLogCurIndex where TabName = ?"));
    query.addBindValue(table);
    const bool hasRow = query.exec() && query.next();
    // A group without a position row starts with no rows at row 1, even if its table was there
    // before.
    if (!hasRow) {
        query.prepare(QStringLiteral("INSERT INTO GroupLogCurIndex (TabName,RowCount,CurrentRow) values(?,0,1)"));
        query.addBindValue(table);
    } else if (created) {
        // The table was just recreated empty, so a position left from its predecessor has to go
        // back to the start.
        query.prepare(QStringLiteral("Update GroupLogCurIndex SET RowCount = 0, CurrentRow = 1 where TabName = ?"));
        query.addBindValue(table);
    } else {
        // Table and position row both existed and the layout is unchanged, so writing continues
        // where it stopped.
        return;
    }
    if (!query.exec())
        PANEL_DEBUG << "DatalogThread" << "initGroupLog" << query.lastError().text();
}
