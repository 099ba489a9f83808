#ifndef DAYCSVFILES_H
#define DAYCSVFILES_H

#include <QSqlDatabase>
#include <QString>

struct ExportJob;

// Exports as one CSV file per record and day ("Tank_local_2024-05-01.csv",
// "OperationRecord_2024-05-01.csv"): data logs with their group blocks, an
// export window of days and a clean-up of old day files; alarm logs; the
// operation record. Rows go to the file of their day; one file is open at a
// time.
class DayCsvFiles
{
public:
    DayCsvFiles() = delete;

    // `exportDays` > 0: only the rows from the start of that many days back
    // (today counting) to now. `retentionDays` > 0: day files of a record
    // dated before that many days back or after today are deleted; files
    // whose name holds no date after the record's prefix are kept.
    static bool exportDataLogsByDay(const ExportJob &job, const QSqlDatabase &db, int location, int exportDays,
                                    int retentionDays);
    static bool exportAlarmLogsByDay(const ExportJob &job, const QSqlDatabase &db, int location);
    static bool exportOperationRecordsByDay(const ExportJob &job, const QSqlDatabase &db);
};

#endif
