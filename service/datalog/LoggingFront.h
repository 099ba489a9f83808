#ifndef LOGGINGFRONT_H
#define LOGGINGFRONT_H

#include "HMIFunctionType.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <atomic>
#include <functional>

#include "DataLogThread.h"
class TagTable;
class QObject;
struct AlarmLogInfo;
struct CycleLogEntry;
struct GroupCycleEntry;
struct ST_GROUPINFO;
namespace UDRuntime { class TagNode; }

// The service's side of logging: starts and restarts the data-log thread,
// turns tag values into data-log and group-log rows, forwards the log
// controls and runs the one-second cyclic tick. The thread does the writing.
//
// Threads: rows may be built on any thread (they are only queued); set-up,
// the tick and the group table belong to the service's thread.
class LoggingFront
{
public:
    using NodeLookup = std::function<UDRuntime::TagNode *(int tagId)>;
    using SystemAlarmSink = std::function<void(int id, const QString &connectName, const QString &content)>;

    // `service` becomes the parent of the data-log thread; its thread is the
    // only one that may start logging.
    LoggingFront(QObject *service, NodeLookup nodes);
    ~LoggingFront();

    LoggingFront(const LoggingFront &) = delete;
    LoggingFront &operator=(const LoggingFront &) = delete;

    // Where the project's log configuration lives (":/log.dat"; tests point it elsewhere).
    void setConfigFile(const QString &path) { m_configFile = path; }
    void setSystemAlarmSink(SystemAlarmSink sink) { m_systemAlarm = std::move(sink); }

    // Takes the tag-to-data-log map and the cyclic logs of the loaded table
    // (once, after the tag nodes exist).
    void loadTags(const TagTable &table);

    // (Re)starts logging; false when the project has no logs or the call came
    // from another thread before the log thread existed.
    bool initHisdata(const QString &projectPath, QObject *mainWindow, QObject *alarmManager);
    bool isRunning() const { return m_running.load(); }
    DataLogThread *thread() const { return m_thread; }

    // Rows.
    void dataLog(UDRuntime::TagNode *node, const QVariant &value);
    void logTagInfo(int tagId);
    void groupLog(ST_GROUPINFO *group);
    void logGroupInfo(int groupId);
    void alarmLog(const AlarmLogInfo &row);

    // Controls (nothing while logging is off, unless said).
    void startDataLogging(int logId, bool on);
    void startAlarmLogging(int logId, bool on);
    void startLoggingSystem();
    void stopLoggingSystem();
    void endLoggingThread();
    void clearLog(int logId, bool dataLog);
    void clearAlarmDataLog(int logId);
    void copyDataLog(int fromLogId, int toLogId, const QString &from, const QString &to, int tagId);
    // Unmounts the medium even while logging is off.
    void stopDataLogWriteToDisk(HMIFunctionType location);

    // Group logs from table GroupRecord of the default connection.
    void initGroup();
    void clearGroupItem();
    QSqlDatabase groupLogDatabase(int groupId) const;
    const ST_GROUPINFO *group(int groupId) const { return m_groups.value(groupId); }

    QMap<int, int> cycleLogTagInfoMap() const;
    // The one-second tick.
    void tick();

    // Value texts of the rows.
    static QString dataLogText(const UDRuntime::TagNode &node, const QVariant &value);
    static QString groupLogText(int dataType, const QVariant &value);
    // Tag ids of a GroupRecord TagIds blob; stops at the end of the blob.
    static QList<int> decodeTagIds(const QByteArray &blob);

private:
    void connectThread(QObject *mainWindow, QObject *alarmManager);

    QObject *m_service;
    NodeLookup m_nodes;
    SystemAlarmSink m_systemAlarm;
    QString m_configFile;
    std::atomic<bool> m_running { false };
    QPointer<DataLogThread> m_thread;
    QHash<int, int> m_tagDataLogs;              // tag id -> data-log id
    QList<CycleLogEntry *> m_cycleLogs;
    QHash<int, ST_GROUPINFO *> m_groups;        // GroupId -> group
    QList<GroupCycleEntry *> m_groupCycles;
};

#endif
