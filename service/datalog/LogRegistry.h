#ifndef LOGREGISTRY_H
#define LOGREGISTRY_H

#include "LogEntry.h"

#include <QList>
#include <QMap>
#include <QMutex>

#include <vector>

// The data and alarm logs of the project by id, with their ring states and
// queues. Producers on any thread and the log thread meet here: every access
// goes through the registry's lock, held only for a look-up or a move of rows.
class LogRegistry
{
public:
    enum Kind { Data = 0, Alarm = 1 };
    static constexpr int MaxWaitingRows = 10240;

    struct AppendResult
    {
        bool accepted = false;
        int waiting = 0;          // rows waiting for the log after the call
        bool firstDrop = false;   // the queue was full and this is the first drop of the episode
        QString name;             // the log's name (for the notice of a first drop)
    };

    LogRegistry() = default;
    Q_DISABLE_COPY(LogRegistry)

    AppendResult appendData(int id, const PendingDataRow &row);
    AppendResult appendAlarm(int id, const PendingAlarmRow &row);

    // Ids in ascending order.
    QList<int> ids(Kind kind) const;
    bool contains(Kind kind, int id) const;
    // A copy of the entry without its queued rows; false for an unknown id.
    bool entry(Kind kind, int id, LogEntry *out) const;
    bool config(Kind kind, int id, LogConfig *out) const;
    bool ring(Kind kind, int id, ST_LOGGINGINFO *out) const;
    int waiting(Kind kind, int id) const;

    // Copies up to `max` of the oldest waiting rows; they stay queued until commitRows.
    int peekData(int id, int max, std::vector<PendingDataRow> &out) const;
    int peekAlarm(int id, int max, std::vector<PendingAlarmRow> &out) const;
    // After their commit: drops `taken` rows from the queue head and stores the ring state.
    void commitRows(Kind kind, int id, int taken, const ST_LOGGINGINFO &ring, bool full, bool warnRaised);

    void setRing(Kind kind, int id, const ST_LOGGINGINFO &ring);   // creates the entry when absent
    void setConfig(Kind kind, int id, const LogConfig &config);   // creates the entry when absent
    void setFull(Kind kind, int id, bool full);
    // Clearing: the ring restarts, the full flag and the fill warning re-arm.
    void resetForClear(Kind kind, int id, const ST_LOGGINGINFO &ring);
    bool setEnabled(Kind kind, int id, bool on);
    bool enabled(Kind kind, int id) const;
    // A medium went away: its logs leave the registry with their rows.
    void removeLocation(int location);
    quint64 droppedRows(Kind kind, int id) const;
    void clear();

private:
    template <typename Row>
    AppendResult append(Kind kind, int id, const Row &row);

    mutable QMutex m_mutex;
    QMap<int, LogEntry> m_logs[2];
};

#endif
