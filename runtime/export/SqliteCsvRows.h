#ifndef SQLITECSVROWS_H
#define SQLITECSVROWS_H

#include <QSqlDatabase>
#include <QString>

class CsvOutputFile;
class ExportTimeBounds;
struct ExportJob;
struct sqlite3;

// The long row loops of the data-log export read straight from the export's
// own SQLite connection: each cell's stored text goes into the file's reused
// UTF-8 line with no QVariant or QString on the way. The lines are those the
// QSqlQuery writers give (integers as written, reals as Qt prints them,
// empty cells left empty, the date-time column as a date-time field).
class SqliteCsvRows
{
public:
    SqliteCsvRows() = delete;

    // The handle of an open QSQLITE connection; null for any other.
    static sqlite3 *handleOf(const QSqlDatabase &db);

    // Data-log rows first < RowCount <= last within `bounds`, read by
    // `columns` (LogCsvRows::rowColumns); a table that cannot be read gives
    // no rows. False on a failed write or a stop request.
    static bool writeDataRows(const ExportJob &job, sqlite3 *db, const QString &table, const QString &columns,
                              CsvOutputFile &file, int first, int last, const ExportTimeBounds &bounds);
    // Every row of a group-log table within `bounds` (column 1 its date-time);
    // `rows` counts the rows read for the stop checks. False when the table
    // cannot be read, on a failed write or a stop request.
    static bool writeGroupRows(const ExportJob &job, sqlite3 *db, const QString &table, CsvOutputFile &file,
                               const ExportTimeBounds &bounds, int &rows);
};

#endif
