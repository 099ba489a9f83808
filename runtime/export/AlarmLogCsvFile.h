#ifndef ALARMLOGCSVFILE_H
#define ALARMLOGCSVFILE_H

#include <QSqlDatabase>
#include <QString>

struct ExportJob;

// Whole-record alarm-log files of one storage location: one file per
// alarm-log record, rows oldest first, texts decoded in the current language.
class AlarmLogCsvFile
{
public:
    AlarmLogCsvFile() = delete;

    static bool exportAlarmLogs(const ExportJob &job, const QSqlDatabase &db, int location, const QString &fileName);
};

#endif
