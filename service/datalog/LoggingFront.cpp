/*
 * Sits between the service's tag nodes and the data-log thread: it builds rows and hands them
 * over, and the thread queues and writes them. loadTags() and initGroup() fill the tables that
 * dataLog(), groupLog() and tick() work from, and initHisdata() starts the thread. Nearly every
 * row and control call passes only while m_running is set and m_thread exists, so calls made
 * before initHisdata() succeeds are dropped without an error. The cyclic paths end in the same
 * dataLog() and groupLog() as the direct ones.
 */
#include "LoggingFront.h"

#include "AlarmLogInfo.h"
#include "CycleLogEntry.h"
#include "DataLogInfo.h"
#include "DataLogThread.h"
#include "GroupCycleEntry.h"
#include "GroupLogInfo.h"
#include "ST_GROUPINFO.h"
#include "TagNode.h"
#include "TagTable.h"
#include "ThreadDisposal.h"
#include "PanelDebug.h"
#include "UtilsHelper.h"

#include <QDataStream>
#include <QFile>
#include <QMetaMethod>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

namespace {

constexpr int kTickMs = 1000;
constexpr int kMaxGroupTags = 512;

// Connects only when the receiver has the slot, so a main window or alarm
// manager without a view of the logs stays quiet instead of warning.
void connectIfPresent(QObject *sender, const char *signal, QObject *receiver, const char *slot)
{
    if (!receiver)
        return;
    // SLOT() puts a one-character code before the signature, so it is skipped for the lookup;
    // connect() below still needs the string with that code.
    const QByteArray normalised = QMetaObject::normalizedSignature(slot + 1);
    if (receiver->metaObject()->indexOfSlot(normalised.constData()) < 0)
        return;
    QObject::connect(sender, signal, receiver, slot);
}

bool isFloatType(int dataType)
{
    return dataType == TagType_Float || dataType == TagType_Double;
}

} // namespace

LoggingFront::LoggingFront(QObject *service, NodeLookup nodes)
    : m_service(service), m_nodes(std::move(nodes)), m_configFile(QStringLiteral(":/log.dat"))
{
}

LoggingFront::~LoggingFront()
{
    // Rows are refused first, then the thread is stopped, and only then are the tables freed.
    // m_thread is a QPointer, so it reads null if the service, its parent, has already deleted the
    // thread.
    m_running = false;
    if (m_thread) {
        m_thread->stopLogThread();
        ThreadDisposal::dispose(m_thread.data());
    }
    clearGroupItem();
    // Only the entries are deleted; the tag nodes they point to are not owned here.
    qDeleteAll(m_cycleLogs);
}

void LoggingFront::loadTags(const TagTable &table)
{
    m_tagDataLogs = table.dataLogIds();
    for (const TagTable::CycleLog &c : table.cycleLogs()) {
        UDRuntime::TagNode *node = m_nodes ? m_nodes(c.tagId) : nullptr;
        // A lookup that returns a node with another id counts as not found. The countdown starts
        // at the full period, so the first row comes one period after loading.
        if (node && node->id == c.tagId)
            m_cycleLogs.append(new CycleLogEntry { c.periodMs, node, c.periodMs });
    }
}

bool LoggingFront::initHisdata(const QString &projectPath, QObject *mainWindow, QObject *alarmManager)
{
    // Cleared first, so rows arriving during a restart are dropped and a failed start leaves
    // logging off.
    m_running = false;
    if (!QFile::exists(m_configFile))
        return false;
    DataLogThread::setConfigFile(m_configFile);
    DataLogThread::initLogFile(projectPath);
    if (m_thread) {
        // A restart keeps the thread object with its connections; running connectThread() again
        // would deliver each signal twice.
        m_thread->stopLogThread();
    } else {
        // A QObject child must be created in its parent's thread, so the first start is refused
        // elsewhere.
        if (QThread::currentThread() != m_service->thread())
            return false;
        DataLogThread::initAllDB();
        m_thread = new DataLogThread(m_service);
        connectThread(mainWindow, alarmManager);
    }
    m_thread->start(QThread::InheritPriority);
    m_running = true;
    return true;
}

void LoggingFront::connectThread(QObject *mainWindow, QObject *alarmManager)
{
    DataLogThread *t = m_thread.data();
    connectIfPresent(t, SIGNAL(createDatabaseFinished(int,bool)), alarmManager,
                     SLOT(slot_logDatabaseCreated(int,bool)));
    connectIfPresent(t, SIGNAL(createDataLogDBFinished()), mainWindow, SLOT(slot_dataLogDBCreated()));
    connectIfPresent(t, SIGNAL(clearDataLogFinished(int)), mainWindow, SLOT(slot_clearDataLogFinished(int)));
    connectIfPresent(t, SIGNAL(overflow(bool,int)), mainWindow, SLOT(slot_overflow(bool,int)));
    // With m_service as context the lambda runs in the service's thread. The sink is looked up at
    // each alarm, so it may be set after connecting.
    QObject::connect(t, &DataLogThread::systemAlarm, m_service,
                     [this](int id, const QString &name, const QString &content) {
                         if (m_systemAlarm)
                             m_systemAlarm(id, name, content);
                     });
}

QString LoggingFront::dataLogText(const UDRuntime::TagNode &node, const QVariant &value)
{
    if (!isFloatType(node.dataType))
        return value.toString();
    bool ok = false;
    const double v = value.toDouble(&ok);
    // Six significant digits, so 1234567.0 becomes "1.23457e+06"; a value that is no number is
    // logged as "#####".
    return ok ? QString::number(v, 'g', 6) : QStringLiteral("#####");
}

QString LoggingFront::groupLogText(int dataType, const QVariant &value)
{
    // Fixed notation with 13 decimals, unlike the data log: 0.5 becomes "0.5000000000000".
    if (isFloatType(dataType))
        return QString::number(value.toDouble(), 'f', 13);
    return value.toString();
}

void LoggingFront::dataLog(UDRuntime::TagNode *node, const QVariant &value)
{
    if (!m_running || !node || !m_thread)
        return;
    // An external tag is logged only while connected; an internal tag has no such condition.
    if (!node->internal && !node->connected)
        return;
    // A tag without a data log yields 0 and is dropped below.
    const int logId = m_tagDataLogs.value(node->id, 0);
    if (logId <= 0)
        return;
    DataLogInfo row;
    row.validity = node->readError.isOk() ? 1 : 0;
    row.dataLogId = logId;
    row.tagId = node->id;
    row.tagName = node->name;
    row.value = dataLogText(*node, value);
    m_thread->addDataLog(row);
}

void LoggingFront::logTagInfo(int tagId)
{
    UDRuntime::TagNode *node = m_nodes ? m_nodes(tagId) : nullptr;
    if (node && node->id == tagId)
        dataLog(node, node->value());
}

void LoggingFront::groupLog(ST_GROUPINFO *group)
{
    if (!group || !m_running || !m_thread)
        return;
    // A group with more than kMaxGroupTags tags is skipped whole, not cut down to the limit.
    if (group->tagIds.isEmpty() || group->tagIds.size() > kMaxGroupTags)
        return;
    GroupLogInfo row;
    row.group = group;
    // Taken once, so all values of the row share one time.
    row.dateTime = UtilsHelper::getCurrentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    for (int tagId : qAsConst(group->tagIds)) {
        UDRuntime::TagNode *node = m_nodes ? m_nodes(tagId) : nullptr;
        // An unknown tag still gets an entry with empty text, so the row holds a key for every tag
        // of the group.
        if (node && node->id == tagId)
            row.values.insert(tagId, groupLogText(node->dataType, node->value()));
        else
            row.values.insert(tagId, QString());
    }
    m_thread->addGroupLog(row);
}

void LoggingFront::logGroupInfo(int groupId)
{
    // An unknown id gives a null group, which groupLog() ignores.
    groupLog(m_groups.value(groupId));
}

void LoggingFront::alarmLog(const AlarmLogInfo &row)
{
    if (m_running && m_thread)
        m_thread->addAlarmLog(row);
}

void LoggingFront::startDataLogging(int logId, bool on)
{
    if (m_running && m_thread)
        m_thread->startDataLogging(logId, on);
}

void LoggingFront::startAlarmLogging(int logId, bool on)
{
    if (m_running && m_thread)
        m_thread->startAlarmLogging(logId, on);
}

void LoggingFront::startLoggingSystem()
{
    if (m_running && m_thread)
        m_thread->startAllLogs();
}

void LoggingFront::stopLoggingSystem()
{
    if (m_running && m_thread)
        m_thread->closeAllLogs();
}

void LoggingFront::endLoggingThread()
{
    if (m_running && m_thread)
        m_thread->stopLogThread();
}

void LoggingFront::clearLog(int logId, bool dataLog)
{
    if (!m_running || !m_thread)
        return;
    // The log is paused around the clearing and resumed only if it was on before, so a stopped log
    // stays stopped.
    const bool logging = dataLog ? m_thread->getDataLogging(logId) : m_thread->getAlarmLogging(logId);
    if (logging)
        dataLog ? m_thread->startDataLogging(logId, false) : m_thread->startAlarmLogging(logId, false);
    m_thread->clearLog(logId, dataLog);
    if (logging)
        dataLog ? m_thread->startDataLogging(logId, true) : m_thread->startAlarmLogging(logId, true);
}

void LoggingFront::clearAlarmDataLog(int logId)
{
    // Does not ask for m_running: this also works while logging is off, once the thread exists.
    if (m_thread)
        m_thread->clearAlarmCacheSql(logId);
}

void LoggingFront::copyDataLog(int fromLogId, int toLogId, const QString &from, const QString &to, int tagId)
{
    if (tagId <= 0 || fromLogId == toLogId || from.isEmpty() || to.isEmpty() || !m_running || !m_thread)
        return;
    UDRuntime::TagNode *node = m_nodes ? m_nodes(tagId) : nullptr;
    // An unknown tag is still copied by its id, just with an empty name.
    const QString name = (node && node->id == tagId) ? node->name : QString();
    m_thread->copyDataLog(fromLogId, toLogId, from, to, tagId, name);
}

void LoggingFront::stopDataLogWriteToDisk(HMIFunctionType location)
{
    if (m_running && m_thread)
        m_thread->stopDataLogWriteToDisk(location);
    else
        UtilsHelper::umountDisk(location);
}

QList<int> LoggingFront::decodeTagIds(const QByteArray &blob)
{
    QDataStream in(blob);
    in.setVersion(QDataStream::Qt_4_8);
    in.setByteOrder(QDataStream::BigEndian);
    // The blob is a big-endian 32-bit count followed by that many 32-bit ids: 00000002 00000005
    // 00000009 gives 5 and 9. A count larger than the data ends at the last whole id, and an empty
    // blob gives an empty list.
    qint32 count = 0;
    in >> count;
    QList<int> ids;
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok && !in.atEnd(); ++i) {
        qint32 id = 0;
        in >> id;
        if (in.status() != QDataStream::Ok)
            break;
        ids.append(id);
    }
    return ids;
}

void LoggingFront::initGroup()
{
    QSqlDatabase db = QSqlDatabase::database();
    if (!db.isOpen())
        return;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("select GroupId,RecordId,LogType,LogCycle,TagIds from GroupRecord "
                               "where GroupId > 1 and RecordId > 0"))) {
        PANEL_WARNING << "GroupRecord not readable:" << q.lastError().text();
        return;
    }
    while (q.next()) {
        auto *group = new ST_GROUPINFO;
        group->GroupId = q.value(0).toInt();
        group->RecordId = q.value(1).toInt();
        group->LogType = q.value(2).toInt();
        group->tagIds = decodeTagIds(q.value(4).toByteArray());
        // A repeated id replaces the earlier group; its cycle entry goes with it.
        if (ST_GROUPINFO *old = m_groups.take(group->GroupId)) {
            // Walks backwards so that takeAt() does not shift entries still to be visited.
            for (int i = m_groupCycles.size() - 1; i >= 0; --i) {
                if (m_groupCycles.at(i)->group == old)
                    delete m_groupCycles.takeAt(i);
            }
            delete old;
        }
        m_groups.insert(group->GroupId, group);
        // Other log types get no cycle entry and are written only when groupLog() or
        // logGroupInfo() is called.
        if (group->LogType == 1)
            m_groupCycles.append(new GroupCycleEntry { group, q.value(3).toInt(), 0 });
    }
}

void LoggingFront::clearGroupItem()
{
    // Cycle entries point at groups, so both tables are emptied together; a leftover entry would
    // make tick() use a deleted group.
    qDeleteAll(m_groupCycles);
    m_groupCycles.clear();
    qDeleteAll(m_groups);
    m_groups.clear();
}

QSqlDatabase LoggingFront::groupLogDatabase(int groupId) const
{
    // The log is chosen by the group's RecordId, not its GroupId; an unknown group falls back to
    // the default connection.
    if (const ST_GROUPINFO *group = m_groups.value(groupId))
        return DataLogThread::logDatabase(group->RecordId);
    QSqlDatabase db = QSqlDatabase::database();
    return db;
}

QMap<int, int> LoggingFront::cycleLogTagInfoMap() const
{
    QMap<int, int> map;
    for (const CycleLogEntry *e : m_cycleLogs)
        map.insert(e->node->id, e->periodMs);
    return map;
}

void LoggingFront::tick()
{
    for (CycleLogEntry *e : qAsConst(m_cycleLogs)) {
        // Counts down and reloads the full period, so periods round up to whole ticks: 2500 goes
        // to 1500, then 500, and the third tick logs.
        if (e->remainingMs > kTickMs) {
            e->remainingMs -= kTickMs;
        } else {
            dataLog(e->node, e->node->value());
            e->remainingMs = e->periodMs;
        }
    }
    for (GroupCycleEntry *e : qAsConst(m_groupCycles)) {
        e->elapsedMs += kTickMs;
        if (e->elapsedMs < e->periodMs)
            continue;
        groupLog(e->group);
        // The remainder is carried over, so the average period holds: with 2500 the first row
        // comes at 3000 and leaves 500, the next two ticks later.
        e->elapsedMs -= e->periodMs;
        // A period shorter than a tick would pile up a backlog, as there is at most one row per
        // tick. With 100, the first tick leaves 900, which is above 500 and is reset.
        if (e->elapsedMs > 5 * e->periodMs)
            e->elapsedMs = 0;
    }
}
