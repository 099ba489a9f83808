/*
 * Writes the alarm-log records of one storage location to CSV files, emptying each file on opening
 * and filling it range by range in the order ringRanges() gives. The first failure ends the export
 * with false; files finished before it stay.
 */
#include "AlarmLogCsvFile.h"

#include "CsvOutputFile.h"
#include "DataLogCsvFile.h"
#include "ExportJob.h"
#include "LogCsvRows.h"

bool AlarmLogCsvFile::exportAlarmLogs(const ExportJob &job, const QSqlDatabase &db, int location,
                                      const QString &fileName)
{
    if (!db.isValid() || !db.isOpen())
        return false;
    const QList<LogCsvRows::Record> records = LogCsvRows::records(db, true);
    if (records.isEmpty())
        return false;
    for (const LogCsvRows::Record &record : records) {
        const QString name = DataLogCsvFile::wholeRecordFileName(job.path, record.name, location, fileName);
        if (name.isEmpty())
            return false;
        CsvOutputFile file(job.codec, job.path);
        if (!file.open(name))
            return false;
        LogCsvRows::writeAlarmHeader(file, record.name);
        bool rowsOk = true;
        for (const LogCsvRows::Range &range : LogCsvRows::ringRanges(record)) {
            rowsOk = LogCsvRows::writeLogRows(job, db, LogCsvRows::alarmTable(record.id), true, file, range.first,
                                              range.second, ExportTimeBounds());
            if (!rowsOk)
                break;
        }
        // Closed before either result is tested, so the file is flushed and stamped even after a
        // failed row.
        const bool closed = file.close();
        if (!rowsOk || !closed)
            return false;
    }
    return true;
}
