/*
 * Manages the SQLite connections to the log databases, one file per location, and moves ring
 * states between those files and the registry. The thread held in m_writer uses the plain
 * connection names; any other thread gets names of its own, since Qt ties a connection to its
 * thread. initAllDB runs checkLocation on the locations in use, which opens or creates the file,
 * compares its digest with the project's, loads the ring states and then marks the location
 * usable. Readers get a handle only while that mark is set. The flags are atomic because threads
 * share them.
 */
#include "LogStorage.h"

#include "HMIMetaInfo.h"
#include "LogRegistry.h"
#include "PanelDebug.h"
#include "ST_LOGGINGINFO.h"
#include "UtilsHelper.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

namespace {

// Indexed by location number. These are the writer's names; other threads append a suffix to them.
const char *const kNames[LogStorage::LocationCount] = { "datalog0", "datalog1", "datalog2" };

// SQLite's result codes of a file that is not (or no more) a database.
bool isDefiniteCorruption(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("26") || code == QLatin1String("11");
}

// The counter is shared, the suffix is built once per thread: the first reading thread uses names
// such as datalog1@reader0, the next one datalog1@reader1.
QString threadSuffix()
{
    static QAtomicInt counter;
    thread_local const QString suffix = QStringLiteral("@reader%1").arg(counter.fetchAndAddOrdered(1));
    return suffix;
}

// Returns nothing: callers carry on after a failure, which is merely logged.
void execLogged(QSqlQuery &query, const QString &sql, const char *operation)
{
    if (!query.exec(sql))
        PANEL_DEBUG << "DatalogThread" << operation << query.lastError().text();
}

// Guards the list below, which lives at file scope and so applies to every storage object in the
// process.
QMutex g_pragmaLock;
QStringList g_extraPragmas;

QStringList extraPragmas()
{
    QMutexLocker lock(&g_pragmaLock);
    return g_extraPragmas;
}

// Read from the file at each check, so a change takes effect without a restart. A missing file or
// key means false, and the digest is compared.
bool cancelLogVerification()
{
    QSettings settings(HMIMetaInfo::projectPath() + QStringLiteral("/runtime.ini"), QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    return settings.value(QStringLiteral("CancelLogVerification"), false).toBool();
}

} // namespace

LogStorage::LogStorage(LogRegistry &registry)
    : m_registry(registry)
{
}

const char *LogStorage::connectionName(int location)
{
    if (!validLocation(location)) {
        PANEL_DEBUG << "db path error:" << location;
        return "";
    }
    return kNames[location];
}

// Returns an empty name for an invalid location, which connection and closeByName treat as no
// connection.
QString LogStorage::threadConnectionName(int location) const
{
    if (!validLocation(location))
        return QString();
    const QString name = QLatin1String(kNames[location]);
    return QThread::currentThread() == m_writer.load() ? name : name + threadSuffix();
}

// Passes false so that Qt does not open the connection as a side effect. The result may be invalid
// or closed, and callers have to check both.
QSqlDatabase LogStorage::connection(int location) const
{
    const QString name = threadConnectionName(location);
    return name.isEmpty() ? QSqlDatabase() : QSqlDatabase::database(name, false);
}

// Gives the calling thread its own connection, creating it on first use and replacing it when the
// location's path has changed. The handle can come back closed, so callers must check isOpen.
QSqlDatabase LogStorage::readerHandle(int location)
{
    if (!validLocation(location) || !isUsable(location))
        return QSqlDatabase();
    const QString name = threadConnectionName(location);
    const QString path = UtilsHelper::HMIFunctionPath(location);
    QSqlDatabase db = QSqlDatabase::database(name, false);
    if (db.isValid() && db.databaseName() != path)
        closeByName(name);
    if (!QSqlDatabase::contains(name)) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(ReaderBusyTimeoutMs));
    } else {
        db = QSqlDatabase::database(name, false);
    }
    // SQLite would create a missing file on opening. The check keeps a reader from leaving an
    // empty database where the medium is gone.
    if (!db.isOpen() && QFileInfo::exists(path))
        db.open();
    return db;
}

void LogStorage::setExtraPragmas(const QStringList &pragmas)
{
    QMutexLocker lock(&g_pragmaLock);
    g_extraPragmas = pragmas;
}

// Has to be called before the connection opens, because Qt applies connect options at that moment.
void LogStorage::setUpConnection(QSqlDatabase &db)
{
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(WriterBusyTimeoutMs));
}

void LogStorage::closeByName(const QString &name)
{
    // An empty or unknown name is ignored, so callers may close without checking first.
    if (name.isEmpty() || !QSqlDatabase::contains(name))
        return;
    {
        // The handle lives in an inner scope because removeDatabase requires that no QSqlDatabase
        // object for the name is left. Rolling back first discards an unfinished transaction and
        // releases its lock.
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen()) {
            db.rollback();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
}

// Closes the connection of the calling thread; those of other threads stay open.
void LogStorage::closeLocation(int location)
{
    closeByName(threadConnectionName(location));
}

void LogStorage::closeAll()
{
    for (int location = 0; location < LocationCount; ++location)
        closeLocation(location);
}

bool LogStorage::isUsable(int location) const
{
    return validLocation(location) && m_usable[location].load();
}

void LogStorage::setUsable(int location, bool usable)
{
    if (validLocation(location))
        m_usable[location].store(usable);
}

bool LogStorage::pathCheck(int location) const
{
    return validLocation(location) && m_pathCheck[location].load();
}

void LogStorage::setPathCheck(int location, bool inUse)
{
    if (validLocation(location))
        m_pathCheck[location].store(inUse);
}

void LogStorage::resetPathChecks(bool inUse)
{
    for (auto &flag : m_pathCheck)
        flag.store(inUse);
}

// Decides the fate of an existing file: on Differs initDB deletes it, on Unknown it is left alone
// and the location stays unusable for now.
LogStorage::Digest LogStorage::checkDigest(QSqlDatabase &db) const
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("select md5Value from MD5"))) {
        const QSqlError error = query.lastError();
        // Tested before the probe, since a file that is no database would fail the probe too and
        // be reported as Unknown.
        if (isDefiniteCorruption(error))
            return Digest::Differs;
        // Only a table that is definitely missing condemns the file; a locked
        // file or an I/O error says nothing about its contents.
        QSqlQuery probe(db);
        if (probe.exec(QStringLiteral("select count(*) from sqlite_master where type = 'table' and name = 'MD5'"))
            && probe.next() && probe.value(0).toInt() == 0)
            return Digest::Differs;
        PANEL_DEBUG << "DatalogThread" << "initDB" << error.text();
        return Digest::Unknown;
    }
    // An MD5 table without a row counts as a mismatch. This comes before the setting is read, so
    // cancelling verification skips the comparison but not the need for a digest row.
    if (!query.next())
        return Digest::Differs;
    if (cancelLogVerification())
        return Digest::Matches;
    return query.value(0).toByteArray() == HMIMetaInfo::getLogMD5() ? Digest::Matches : Digest::Differs;
}

// True means that the database is open, even if the digest could not be stored; that failure is
// logged.
bool LogStorage::createFile(QSqlDatabase &db, const QString &path)
{
    // SQLite creates the file but not its folders, so the path has to exist before opening.
    const QString folder = QFileInfo(path).absolutePath();
    if (!folder.isEmpty())
        QDir().mkpath(folder);
    if (!db.open())
        return false;
    QSqlQuery query(db);
    execLogged(query, QStringLiteral("CREATE TABLE if not exists MD5 (md5Value INTEGER )"), "initDB");
    if (!query.prepare(QStringLiteral("INSERT INTO MD5(md5Value) VALUES(?)"))) {
        PANEL_DEBUG << "DatalogThread" << "initDB" << query.lastError().text();
        return true;
    }
    query.addBindValue(HMIMetaInfo::getLogMD5());
    if (!query.exec())
        PANEL_DEBUG << "DatalogThread" << "initDB" << query.lastError().text();
    return true;
}

// Opens or creates the database under the given name and prepares it for logging. After deleting a
// mismatching file it returns false, and a second call then finds no file and creates a new one.
bool LogStorage::initDB(const QString &path, const QString &name)
{
    closeByName(name);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    setUpConnection(db);
    if (QFileInfo::exists(path)) {
        if (!db.open())
            return false;
        const Digest digest = checkDigest(db);
        if (digest == Digest::Unknown)
            return false;
        if (digest == Digest::Differs) {
            // The local handle is released first, so that closeByName can remove the connection,
            // and the file is deleted only after it is closed.
            db = QSqlDatabase();
            closeByName(name);
            PANEL_DEBUG << "DatalogThread" << "initDB" << "log database does not match the project:" << path;
            QFile::remove(path);
            return false;
        }
    } else if (!createFile(db, path)) {
        return false;
    }
    QSqlQuery query(db);
    for (const char *pragma : { "PRAGMA main.synchronous=NORMAL;", "PRAGMA main.cache_size=8000;",
                                "PRAGMA main.count_changes=OFF;", "PRAGMA main.page_size=4096;",
                                "PRAGMA main.temp_store=2;" })
        query.exec(QLatin1String(pragma));
    for (const QString &pragma : extraPragmas())
        query.exec(pragma);
    execLogged(query,
               QStringLiteral("CREATE TABLE if not exists DataLogFileInfo (Id INTEGER PRIMARY KEY,RecordName INTEGER,"
                              "LineCount INTEGER,MaxCount INTEGER,CurrPos INTEGER,SeqNum INTEGER,OldPos INTEGER)"),
               "initDB");
    execLogged(query,
               QStringLiteral("CREATE TABLE if not exists AlarmLogFileInfo (Id INTEGER PRIMARY KEY,RecordName INTEGER,"
                              "LineCount INTEGER,MaxCount INTEGER,CurrPos INTEGER,SeqNum INTEGER,OldPos INTEGER)"),
               "initDB");
    // The condition yields no row, but SQLite must read the schema to run the statement, so
    // trouble with the file shows up here instead of at the first write.
    if (query.exec(QStringLiteral("select 1 from sqlite_master where 1=2")))
        return db.isOpen();
    // SQLite settles a hot journal itself when the file is opened again.
    PANEL_DEBUG << "DatalogThread" << "initDB" << query.lastError().text();
    db.close();
    return db.open();
}

// Keeps a working connection as it is and rebuilds any other. It acts on the calling thread's
// connection, so it belongs on the writer thread.
void LogStorage::checkLocation(int location)
{
    const QString name = threadConnectionName(location);
    QSqlDatabase db = QSqlDatabase::database(name, false);
    // The exchange comes first in the condition, so this test is spent on the first call for any
    // location, whether or not the rest holds.
    if (!m_sdCardChecked.exchange(true) && HMIMetaInfo::isT113DeviceType(HMIMetaInfo::deviceType())
        && UtilsHelper::mountedSdCardStatus() == 1 && db.isValid()
        && db.databaseName().contains(QLatin1String("/mnt/sdcard"))) {
        // With the handle now invalid, the test below fails and the location goes through the full
        // reopening.
        db = QSqlDatabase();
        closeByName(name);
    }
    const QString path = UtilsHelper::HMIFunctionPath(location);
    if (db.isValid() && db.isOpen() && !path.isEmpty() && db.databaseName() == path) {
        // An open connection does not notice that its file has vanished, so the path itself is
        // checked as well.
        if (QFileInfo::exists(path)) {
            m_usable[location].store(true);
            return;
        }
    }
    // Gone, closed or moved: the connection is dropped and opened afresh once
    // the medium is back, which also reloads the ring states.
    m_usable[location].store(false);
    db = QSqlDatabase();
    closeByName(name);
    if (path.isEmpty())
        return;
    // The second attempt is for the case where the first one deleted a mismatching file. If both
    // fail, the location stays unusable until the next check.
    if (!initDB(path, name) && !initDB(path, name)) {
        closeByName(name);
        return;
    }
    QSqlDatabase opened = QSqlDatabase::database(name, false);
    // 3 is 1 + 2 and loads both data and alarm rings. This precedes the usable mark, so whoever
    // sees the mark finds the ring states in place.
    updateLoggingInfoFromDB(3, opened);
    m_usable[location].store(true);
}

void LogStorage::initAllDB()
{
    for (int location = 0; location < LocationCount; ++location) {
        if (m_pathCheck[location].load())
            checkLocation(location);
    }
}

// Here type is a bit mask, 1 for data and 2 for alarm logs. A table that cannot be read is skipped
// without affecting the other.
void LogStorage::updateLoggingInfoFromDB(int type, QSqlDatabase &db)
{
    const struct { int bit; const char *table; LogRegistry::Kind kind; } kinds[] = {
        { 1, "DataLogFileInfo", LogRegistry::Data },
        { 2, "AlarmLogFileInfo", LogRegistry::Alarm },
    };
    for (const auto &k : kinds) {
        if (!(type & k.bit))
            continue;
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("SELECT * FROM %1").arg(QLatin1String(k.table)))) {
            PANEL_DEBUG << "DatalogThread" << "updateLoggingInfoFromDB" << query.lastError().text();
            continue;
        }
        const QSqlRecord record = query.record();
        // Columns are looked up by name, so their order in the file does not matter.
        const int cols[] = { record.indexOf(QStringLiteral("Id")), record.indexOf(QStringLiteral("RecordName")),
                             record.indexOf(QStringLiteral("LineCount")), record.indexOf(QStringLiteral("MaxCount")),
                             record.indexOf(QStringLiteral("CurrPos")), record.indexOf(QStringLiteral("SeqNum")),
                             record.indexOf(QStringLiteral("OldPos")) };
        while (query.next()) {
            ST_LOGGINGINFO ring;
            ring.RecordName = query.value(cols[1]).toString();
            // Counts are read as unsigned and kept in an int, so a value above 2147483647 turns
            // negative; the unsigned comparison in initLog allows for that.
            ring.LineCount = int(query.value(cols[2]).toUInt());
            ring.MaxCount = int(query.value(cols[3]).toUInt());
            ring.CurrPos = query.value(cols[4]).toInt();
            ring.SeqNum = int(query.value(cols[5]).toUInt());
            ring.OldPos = query.value(cols[6]).toInt();
            m_registry.setRing(k.kind, query.value(cols[0]).toInt(), ring);
        }
    }
}

// Here type is a single choice, not a mask: any value but 1 or 2 writes nothing and returns true.
// An UPDATE that matches no row also counts as success, so the log's info row must exist
// beforehand.
bool LogStorage::updateLoggingInfoToDB(int type, QSqlDatabase &db, int logId, const ST_LOGGINGINFO &ring)
{
    const char *table = type == 1 ? "DataLogFileInfo" : type == 2 ? "AlarmLogFileInfo" : nullptr;
    if (!table)
        return true;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("UPDATE %1 SET RecordName=?, LineCount=?, MaxCount=?, CurrPos=?, SeqNum=?, "
                                 "OldPos=? WHERE Id=?")
                      .arg(QLatin1String(table)));
    query.addBindValue(ring.RecordName);
    query.addBindValue(ring.LineCount);
    query.addBindValue(ring.MaxCount);
    query.addBindValue(ring.CurrPos);
    query.addBindValue(ring.SeqNum);
    query.addBindValue(ring.OldPos);
    query.addBindValue(logId);
    if (query.exec())
        return true;
    PANEL_DEBUG << "DatalogThread" << "updateLoggingInfoToDB" << query.lastError().text();
    return false;
}
