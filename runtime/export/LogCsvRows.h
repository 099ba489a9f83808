#ifndef LOGCSVROWS_H
#define LOGCSVROWS_H

#include "CsvFormat.h"

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>

class CsvOutputFile;
class QSqlQuery;
struct ExportJob;

// The rows of the data-log and alarm-log rings: their records, the ring
// order (oldest first), the header lines and one row as a CSV line.
class LogCsvRows
{
public:
    LogCsvRows() = delete;

    struct Record
    {
        int id = 0;
        QString name;
        int lineCount = 0;
        int currPos = 0;
    };
    // (first RowCount minus 1, last RowCount) ranges, oldest rows first.
    using Range = QPair<int, int>;

    // The records of `DataLogFileInfo` (or `AlarmLogFileInfo`); `ok` false
    // when the query failed.
    static QList<Record> records(const QSqlDatabase &db, bool alarm, bool *ok = nullptr);
    static QList<Range> ringRanges(const Record &record);
    static QString dataTable(int id) { return QStringLiteral("dataLog_%1").arg(id); }
    static QString alarmTable(int id) { return QStringLiteral("alarmLog_%1").arg(id); }

    // The columns to read a data or alarm table's rows by, in the stored
    // order: their times as instants in the panel's zone now (RecordTime),
    // "*" for a table written before the key existed.
    static QString rowColumns(const QSqlDatabase &db, const QString &table, bool alarm);
    // A data row's "DateTime" as rowColumns gives it, to bound rows by.
    static QString shownDateTime(const QSqlDatabase &db, const QString &table);
    // ORDER BY terms, oldest first, for rows read by rowColumns.
    static QString oldestFirst(const QSqlDatabase &db, const QString &table, bool alarm);

    // The header names the zone the times are given in.
    static void writeDataHeader(CsvOutputFile &file, const QString &recordName);
    static void writeAlarmHeader(CsvOutputFile &file, const QString &recordName);

    // RowCount, TagName, Value, Validity, DateTime, ValId, each quoted.
    static void appendDataRow(QString &line, const QSqlQuery &query, const QString &dateTimeField);
    // RowCount, Text (decoded), Number, Time (HH:mm:ss), Date, State,
    // Category, ClassId, GroupId, ConnectName, each quoted.
    static void appendAlarmRow(QString &line, const QSqlQuery &query);

    // One ring range of a record into `file`: data rows within `bounds`, or
    // alarm rows (each after the job's progress step). False on a failed
    // write or a stop request; a failing query gives no rows.
    // Data rows of a SQLite connection are read by SqliteCsvRows; the rest
    // through QSqlQuery (writeQueriedLogRows), which gives the same lines.
    static bool writeLogRows(const ExportJob &job, const QSqlDatabase &db, const QString &table, bool alarm,
                             CsvOutputFile &file, int first, int last, const ExportTimeBounds &bounds);
    static bool writeQueriedLogRows(const ExportJob &job, const QSqlDatabase &db, const QString &table, bool alarm,
                                    CsvOutputFile &file, int first, int last, const ExportTimeBounds &bounds);
};

#endif
