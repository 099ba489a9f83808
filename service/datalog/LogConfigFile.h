#ifndef LOGCONFIGFILE_H
#define LOGCONFIGFILE_H

#include "LogConfig.h"

#include <QByteArray>
#include <QVector>

// The project's log configuration ":/log.dat": a Qt 4.8 data stream of two
// byte arrays (data logs, then alarm logs), each a stream of records.
class LogConfigFile
{
public:
    static constexpr const char *ResourcePath = ":/log.dat";

    // Splits the file; false when it does not hold two values (each read
    // without trusting its counts).
    static bool split(const QByteArray &file, QByteArray *dataLogs, QByteArray *alarmLogs);
    static QByteArray join(const QByteArray &dataLogs, const QByteArray &alarmLogs);

    // Records until the end; a truncated last record is left out.
    static QVector<LogConfig> readDataLogs(const QByteArray &bytes);
    static QVector<LogConfig> readAlarmLogs(const QByteArray &bytes);
    static QByteArray writeDataLogs(const QVector<LogConfig> &logs);
    static QByteArray writeAlarmLogs(const QVector<LogConfig> &logs);
};

#endif
