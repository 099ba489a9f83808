#ifndef LOGENTRY_H
#define LOGENTRY_H

#include "LogConfig.h"
#include "PendingAlarmRow.h"
#include "PendingDataRow.h"
#include "ST_LOGGINGINFO.h"

#include <deque>

// One data or alarm log in the registry: ring state, configuration and the rows
// waiting for the next write pass. Only one of the two queues is used, by kind.
struct LogEntry
{
    bool full = false;           // stop modes: the log refuses rows until cleared
    bool hasRing = false;        // the info-table row is known
    ST_LOGGINGINFO ring;
    bool hasConfig = false;      // configured by the project
    LogConfig config;
    std::deque<PendingDataRow> dataRows;
    std::deque<PendingAlarmRow> alarmRows;
    bool warnRaised = false;     // fill warning sent for this filling
    bool dropReported = false;   // queue overflow reported, re-armed once the queue drains
    quint64 droppedRows = 0;

    bool isValid() const { return hasRing && hasConfig; }
    int waiting() const { return int(dataRows.size() + alarmRows.size()); }
};

#endif
