#ifndef OPERATIONRECORDCSVFILE_H
#define OPERATIONRECORDCSVFILE_H

#include <QSqlDatabase>
#include <QString>

class CsvOutputFile;
class QSqlQuery;
struct ExportJob;

// The operation record as one CSV file (or, through the day files, one per
// day): user, component, date, time and action of every stored operation,
// oldest first.
class OperationRecordCsvFile
{
public:
    OperationRecordCsvFile() = delete;

    static bool exportOperationRecords(const ExportJob &job, const QSqlDatabase &db);

    // The translated "OperationRecord", the first part of the file names.
    static QString baseName();
    static void writeHeader(CsvOutputFile &file);
    // The stored rows, oldest first; false (and a debug line) when the query fails.
    static bool selectRows(const QSqlDatabase &db, QSqlQuery &query);
    static void appendRow(QString &line, const QSqlQuery &query);
};

#endif
