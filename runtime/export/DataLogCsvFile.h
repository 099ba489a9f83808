#ifndef DATALOGCSVFILE_H
#define DATALOGCSVFILE_H

#include <QSqlDatabase>
#include <QString>

struct ExportJob;

// Whole-record data-log files of one storage location: one file per data-log
// record with its rows oldest first and its group-log blocks, in the column
// layout or in the row-wise layout (one line per date-time, one column per
// tag).
class DataLogCsvFile
{
public:
    DataLogCsvFile() = delete;

    // `fileName` names the files' last part; empty: the current date and time.
    static bool exportDataLogs(const ExportJob &job, const QSqlDatabase &db, int location, const QString &fileName,
                               const QString &startTime, const QString &endTime);
    static bool exportDataLogsForRows(const ExportJob &job, const QSqlDatabase &db, int location,
                                      const QString &startTime, const QString &endTime);

    // path + "/" + record + location mark + (fileName or now) + ".csv"; empty
    // when the record name or fileName cannot be part of a file name.
    static QString wholeRecordFileName(const QString &path, const QString &recordName, int location,
                                       const QString &fileName);
};

#endif
