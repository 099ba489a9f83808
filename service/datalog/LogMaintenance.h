#ifndef LOGMAINTENANCE_H
#define LOGMAINTENANCE_H

#include <QDateTime>
#include <QString>

class LogRegistry;
class LogStorage;

// Clearing and copying logs. Runs on the thread that owns the connections it
// uses (the log thread while it runs); ring states change in memory only after
// the statements that mirror them are committed.
class LogMaintenance
{
public:
    LogMaintenance(LogRegistry &registry, LogStorage &storage);
    Q_DISABLE_COPY(LogMaintenance)

    // True when the log was cleared.
    bool clearLog(int logId, bool dataLog);
    // Restarts an alarm log's ring (LineCount, CurrPos, SeqNum and OldPos 0)
    // and leaves its rows: the next row goes to slot 1, and a slot whose row
    // is gone is written anew (the writer inserts where an update finds none).
    bool clearAlarmCacheSql(int logId);
    // Deletes every row of an alarm log and restarts its ring at slot 1, in one
    // transaction on the writer's connection.
    bool clearAlarmLogRows(int logId);
    bool clearGroupLog(int dataLogId);
    // Rows of the period [from, to] of the source into the destination ring,
    // under the given tag; the caller has written the source's queue first.
    // Number of rows copied, -1 when nothing was done.
    int copyDataLog(int fromLogId, int toLogId, const QString &from, const QString &to, int tagId,
                    const QString &tagName);

    // A date-time text of the log tables ("yyyy-MM-dd hh:mm:ss[.zzz]", or a date); invalid otherwise.
    static QDateTime parseDateTime(const QString &text);

private:
    LogRegistry &m_registry;
    LogStorage &m_storage;
};

#endif
