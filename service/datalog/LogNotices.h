#ifndef LOGNOTICES_H
#define LOGNOTICES_H

#include <QString>

// Where the log writers and maintenance send what the runtime program must hear of.
class LogNotices
{
public:
    virtual ~LogNotices() = default;
    // A log stopped because it is full (alarm true for alarm logs).
    virtual void logOverflow(bool alarm, int logId) = 0;
    // A system alarm with an empty connection name.
    virtual void logSystemAlarm(int id, const QString &content) = 0;
    // Alarm rows were stored: the alarm views reload.
    virtual void alarmRowsStored() = 0;
};

#endif
