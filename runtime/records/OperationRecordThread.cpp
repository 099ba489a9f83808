/*
 * Moves operator records into a SQLite table through a queue that the writer thread swaps out
 * whole, so addRecord() waits for a mutex at most and not for the database. After opening the file
 * and reading its counters, run() loops: it takes the batch and the clear request together, writes
 * the batch in one transaction, then clears. m_mutex covers the queue, both request flags and the
 * clear count; m_ring and the settings have no lock, so they must be set before start().
 * m_recording is true only around that loop and gates addRecord() and clearRecord().
 */
#include "OperationRecordThread.h"

#include "HMIFunctionType.h"
#include "HMIMetaInfo.h"
#include "UtilsHelper.h"

#include <QAtomicPointer>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QtDebug>

namespace {

QAtomicPointer<OperationRecordThread> g_writer;

// Fits one writer at a time: addDatabase() with a name already in use replaces the earlier
// connection.
const QString kConnection = QStringLiteral("OperationRecord");
const QString kTable = QStringLiteral("OperationRecordTable");

void logSqlError(const char *function, const QSqlError &error)
{
    qWarning().noquote() << QStringLiteral("OperationRecordThread.cpp %1: %2")
                                .arg(QLatin1String(function), error.text());
}

// The writer's connection, removed when the writer leaves run() however it
// leaves; the database object must be gone before the connection is removed.
class WriterConnection
{
public:
    // Has to be constructed inside run(), because Qt allows a SQL connection to be used only from
    // the thread that created it. The handle lives on the heap so that the destructor can delete
    // it before removeDatabase().
    WriterConnection() : m_db(new QSqlDatabase(QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection))) {}
    ~WriterConnection()
    {
        if (m_db->isOpen()) {
            m_db->rollback();
            m_db->close();
        }
        delete m_db;
        QSqlDatabase::removeDatabase(kConnection);
    }
    WriterConnection(const WriterConnection &) = delete;
    WriterConnection &operator=(const WriterConnection &) = delete;

    QSqlDatabase &db() { return *m_db; }

private:
    QSqlDatabase *m_db;
};

} // namespace

OperationRecordThread::OperationRecordThread(QObject *parent)
    : QThread(parent)
    , m_databasePath(UtilsHelper::HMIFunctionPath(HMIFunction_OperationRecord))
    , m_settingsFile(HMIMetaInfo::projectPath() + QStringLiteral("/runtime.ini"))
{
    m_queue.reserve(kQueueLimit);
    m_batch.reserve(kQueueLimit);
    readSettings();
    g_writer.storeRelease(this);
}

// Call before start(): the values read here land in m_ring and m_circular, which the writer uses
// without a lock.
void OperationRecordThread::setSettingsFile(const QString &path)
{
    m_settingsFile = path;
    readSettings();
}

OperationRecordThread::~OperationRecordThread()
{
    // Withdrawn first, so that later addOperationRecord() calls find no writer. The
    // compare-and-set leaves the pointer alone if a newer writer has already replaced this one.
    g_writer.testAndSetOrdered(this, nullptr);
    stop();
    if (!wait(10000))
        qWarning() << "operation-record writer did not stop in time";
}

OperationRecordThread *OperationRecordThread::instance()
{
    return g_writer.loadAcquire();
}

void OperationRecordThread::stop()
{
    QMutexLocker lock(&m_mutex);
    // Set under the mutex, so the writer cannot check the flag, miss the change and then sleep
    // through the wake-up. If run() has not begun yet, it returns at its first check.
    m_stopping = true;
    m_wake.wakeAll();
}

void OperationRecordThread::addRecord(const OperationRecordItem &record)
{
    // Tested without the lock, so a switched-off writer costs its callers two atomic reads.
    if (!m_enabled.load() || !m_recording.load())
        return;
    QMutexLocker lock(&m_mutex);
    // A full queue drops the new record and keeps the older ones; the caller is not told.
    if (m_stopping || m_queue.size() >= kQueueLimit)
        return;
    m_queue.append(record);
    m_wake.wakeOne();
}

bool OperationRecordThread::clearRecord()
{
    if (!m_recording.load())
        return false;
    QMutexLocker lock(&m_mutex);
    if (m_stopping)
        return false;
    // The count, not the flag, tells the caller that its clear is done, since the writer resets
    // the flag before it starts clearing. With 4 clears done, the caller waits for the count to
    // reach 5.
    const quint64 target = m_clearsDone + 1;
    m_clearRequested = true;
    m_wake.wakeOne();
    // One deadline for the whole loop, so early or spurious wake-ups do not extend the wait. After
    // a timeout the request stays set and the writer may still carry it out, although the caller
    // got false.
    QDeadlineTimer deadline(kClearWaitMs);
    while (m_clearsDone < target && m_recording.load()) {
        if (!m_clearDone.wait(&m_mutex, deadline))
            break;
    }
    return m_clearsDone >= target;
}

void OperationRecordThread::run()
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_stopping)
            return;
    }
    WriterConnection connection;
    QSqlDatabase &db = connection.db();
    if (!openDatabase(db))
        return;
    // Also false when the settings leave recording off: the database and its tables then exist,
    // but the loop never starts.
    if (!readFileInfo(db))
        return;
    m_recording.store(true);

    for (;;) {
        bool clear = false;
        bool stopping = false;
        {
            QMutexLocker lock(&m_mutex);
            // A record appended between the look at the queue and the wait
            // is not missed: both happen under the queue's own lock.
            while (!m_stopping && m_queue.isEmpty() && !m_clearRequested)
                m_wake.wait(&m_mutex);
            // m_batch is empty at this point, so the swap also empties the queue. The slow writing
            // then happens with the mutex released.
            m_batch.swap(m_queue);
            clear = m_clearRequested;
            m_clearRequested = false;
            // Read together with the batch. addRecord() refuses records once the flag is set, so
            // this batch holds the last ones and leaving after it loses none that were queued.
            stopping = m_stopping;
        }
        if (!m_batch.isEmpty()) {
            batchTaken();
            writeBatch(db);
            const int written = m_batch.size();
            m_batch.clear();
            UtilsHelper::sync();
            emit batchWritten(written);
        }
        // Comes after the batch, so records queued before the clear request are written first and
        // then cleared with the rest.
        if (clear) {
            clearRing(db);
            finishClear(true);
        }
        if (stopping)
            break;
    }
    // Must precede finishClear(): a caller woken in clearRecord() tests m_recording to see that no
    // answer will come, and would otherwise sleep on until its deadline.
    m_recording.store(false);
    finishClear(false);
}

// Passing false counts no clear and only wakes the waiting callers, which then return false.
void OperationRecordThread::finishClear(bool done)
{
    QMutexLocker lock(&m_mutex);
    if (done)
        ++m_clearsDone;
    m_clearDone.wakeAll();
}

bool OperationRecordThread::openDatabase(QSqlDatabase &db)
{
    if (!QFileInfo::exists(m_databasePath)) {
        // SQLite creates a missing file but not its folder. Both separators are accepted, and a
        // file directly under the root (cut is 0) needs no folder.
        const int cut = qMax(m_databasePath.lastIndexOf(QLatin1Char('/')), m_databasePath.lastIndexOf(QLatin1Char('\\')));
        if (cut > 0)
            QDir().mkpath(m_databasePath.left(cut));
    }
    db.setDatabaseName(m_databasePath);
    if (!db.open()) {
        logSqlError("initDB", db.lastError());
        return false;
    }
    QSqlQuery query(db);
    // Results are ignored because these only tune the connection. With synchronous off SQLite does
    // not wait for the disk, which is why run() calls UtilsHelper::sync() after each batch.
    for (const char *pragma : { "PRAGMA main.synchronous=0;", "PRAGMA main.cache_size=8000;",
                                "PRAGMA main.count_changes=OFF;", "PRAGMA main.page_size=4096;",
                                "PRAGMA main.temp_store=2;" })
        query.exec(QLatin1String(pragma));
    if (!query.exec(QStringLiteral("CREATE TABLE if not exists OperationRecordInfo "
                                   "(LineCount INTEGER,MaxCount INTEGER,CurrPos INTEGER,OldPos INTEGER)"))
        || !query.exec(QStringLiteral("CREATE TABLE if not exists '%1'(RowCount INTEGER PRIMARY KEY AUTOINCREMENT,"
                                      "UserName TEXT,ComponentName TEXT,Date TEXT,Time TEXT,"
                                      "ActionDescription TEXT,ModifyTime TEXT)")
                           .arg(kTable))) {
        // A file that is no database opens but refuses every statement.
        logSqlError("initDB", query.lastError());
        return false;
    }
    return db.isOpen();
}

void OperationRecordThread::readSettings()
{
    QSettings settings(m_settingsFile, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    m_circular = settings.value(QStringLiteral("OperationRecordMode"), true).toBool();
    bool ok = false;
    const uint count = settings.value(QStringLiteral("OperationRecordCount"), 10000).toUInt(&ok);
    // A slot number must stay a positive int; a count outside that is a damaged setting.
    m_ring.maxCount = ok && count > 0 && count <= 1000000u ? int(count) : 10000;
    m_enabledBySettings = settings.value(QStringLiteral("OperationRecordEnable"), false).toBool();
}

// Restores the ring from the single info row, or creates that row in a new database. The result is
// the enable setting, or false when the table cannot be read.
bool OperationRecordThread::readFileInfo(QSqlDatabase &db)
{
    const bool enabled = m_enabledBySettings;
    const int setting = m_ring.maxCount;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT * FROM OperationRecordInfo"))) {
        logSqlError("readFileInfo", query.lastError());
        return false;
    }
    if (query.next()) {
        // The indexes follow the column order of the CREATE TABLE statement: LineCount, MaxCount,
        // CurrPos, OldPos.
        m_ring.lineCount = query.value(0).toInt();
        m_ring.currPos = query.value(2).toInt();
        m_ring.oldPos = query.value(3).toInt();
        if (query.value(1).toInt() != setting) {
            QSqlQuery update(db);
            update.prepare(QStringLiteral("update OperationRecordInfo set MaxCount = ?"));
            update.addBindValue(setting);
            if (!update.exec())
                logSqlError("readFileInfo", update.lastError());
        }
        // After the limit is lowered from 100 to 50, a stored count of 100 becomes 50 and the ring
        // counts as full. A position beyond the new limit wraps in writeBatch() in circular mode.
        m_ring.lineCount = qBound(0, m_ring.lineCount, setting);
    } else {
        m_ring = Ring();
        m_ring.maxCount = setting;
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral("INSERT INTO OperationRecordInfo(LineCount,MaxCount,CurrPos,OldPos)VALUES(?,?,?,?)"));
        insert.addBindValue(0);
        insert.addBindValue(setting);
        insert.addBindValue(0);
        insert.addBindValue(-1);
        if (!insert.exec())
            logSqlError("readFileInfo", insert.lastError());
    }
    return enabled;
}

// Gives each record a slot, which is its RowCount key: a slot used for the first time is inserted,
// a used one is overwritten. oldPos remembers how far rows exist.
void OperationRecordThread::writeBatch(QSqlDatabase &db)
{
    QSqlQuery insert(db);
    QSqlQuery update(db);
    insert.prepare(QStringLiteral("INSERT INTO '%1' (RowCount, UserName, ComponentName, Date, Time, "
                                  "ActionDescription,ModifyTime) VALUES ( ?,?,?,?,?,?,?)")
                       .arg(kTable));
    update.prepare(QStringLiteral("UPDATE '%1' SET UserName=?,ComponentName=?,Date=?,Time=?,"
                                  "ActionDescription=?,ModifyTime=? WHERE RowCount=?")
                       .arg(kTable));
    // One transaction for the whole batch and the counters, so they reach the file together and
    // SQLite commits once instead of once per record.
    db.transaction();
    Ring &ring = m_ring;
    for (const OperationRecordItem &record : qAsConst(m_batch)) {
        bool asInsert = false;
        int slot = 0;
        if (m_circular) {
            // With maxCount 3, records 1 to 3 are inserted in slots 1 to 3 and leave oldPos at 3.
            // The fourth finds currPos at 3, wraps to 0 and overwrites slot 1.
            if (ring.currPos >= ring.maxCount)
                ring.currPos = 0;
            slot = ++ring.currPos;
            if (ring.lineCount < ring.maxCount && ring.oldPos < ring.currPos) {
                ring.oldPos = ring.currPos;
                asInsert = true;
            }
        } else {
            if (ring.lineCount >= ring.maxCount)
                break; // frozen: the rest of the batch is dropped
            slot = ring.currPos + 1;
            // Here currPos moves only after the write, so oldPos trails the highest inserted slot
            // by one: the first record has oldPos -1 and currPos 0, sets oldPos to 0 and inserts
            // slot 1.
            if (ring.oldPos < ring.currPos) {
                ring.oldPos = ring.currPos;
                asInsert = true;
            }
        }
        const QString modifyTime = record.date + QLatin1Char(' ') + record.time;
        // The placeholders are positional and the slot sits at opposite ends: first in the INSERT,
        // last in the UPDATE. Hence the two conditional binds around the shared six.
        QSqlQuery &query = asInsert ? insert : update;
        if (asInsert)
            query.addBindValue(slot);
        query.addBindValue(record.user);
        query.addBindValue(record.component);
        query.addBindValue(record.date);
        query.addBindValue(record.time);
        query.addBindValue(record.action);
        query.addBindValue(modifyTime);
        if (!asInsert)
            query.addBindValue(slot);
        if (!query.exec()) {
            logSqlError("writeRecordToDB", query.lastError());
            continue;
        }
        if (m_circular) {
            if (ring.lineCount < ring.maxCount)
                ++ring.lineCount;
        } else {
            ++ring.lineCount;
            ++ring.currPos;
        }
    }
    QSqlQuery info(db);
    // Needs no WHERE, as readFileInfo() keeps a single row in this table.
    info.prepare(QStringLiteral("UPDATE OperationRecordInfo SET LineCount=?, MaxCount=?, CurrPos=?, OldPos=?"));
    info.addBindValue(ring.lineCount);
    info.addBindValue(ring.maxCount);
    info.addBindValue(ring.currPos);
    info.addBindValue(ring.oldPos);
    if (!info.exec())
        logSqlError("writeRecordToDB", info.lastError());
    if (!db.commit())
        logSqlError("writeRecordToDB", db.lastError());
}

// Resets the counters and leaves the rows in place. oldPos is kept on purpose: it makes
// writeBatch() update the existing rows, where an INSERT would collide with their primary keys.
void OperationRecordThread::clearRing(QSqlDatabase &db)
{
    m_ring.lineCount = 0;
    m_ring.currPos = 0;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("update OperationRecordInfo set LineCount = 0, CurrPos = 0 ")))
        logSqlError("clearRecord", query.lastError());
}

void addOperationRecord(const OperationRecordItem &record)
{
    if (OperationRecordThread *writer = OperationRecordThread::instance())
        writer->addRecord(record);
}
