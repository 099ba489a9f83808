/*
 * Streams log rows out of SQLite into CSV lines by stepping statements directly. Both writers
 * format the date-time cell first, because it decides by the bounds whether the row is written,
 * and then fill the file's UTF-8 line cell by cell. writeDataRows reads a RowCount range in chunks
 * and passes over a chunk whose statement cannot be made; writeGroupRows reads a whole table with
 * one statement and gives false in that case.
 */
#include "SqliteCsvRows.h"

#include "CsvFormat.h"
#include "CsvOutputFile.h"
#include "ExportJob.h"
#include "PanelDebug.h"
#include "SqliteCsvCells.h"
#include "SqliteStatement.h"

#include <QDate>
#include <QLocale>
#include <QSqlDriver>
#include <QVariant>

#include <cstring>

namespace {

using SqliteCsvCells::appendCell;
using SqliteCsvCells::appendQuoted;

// The date-time field of a stored cell into `field` (19 bytes, or empty
// when it does not read as one).
void dateTimeField(sqlite3_stmt *statement, int column, QByteArray &field)
{
    if (SqliteCsvCells::storedDateTime(statement, column, field))
        return;
    // the rare other forms take the text road
    field = CsvFormat::dateTimeField(SqliteCsvCells::cellText(statement, column)).toLatin1();
}

bool inBounds(const ExportTimeBounds &bounds, const QByteArray &field)
{
    // The QLatin1String is a view on the field's bytes, so the check copies nothing.
    return bounds.contains(QLatin1String(field.constData(), field.size()));
}

} // namespace

sqlite3 *SqliteCsvRows::handleOf(const QSqlDatabase &db)
{
    return SqliteCsvCells::handleOf(db);
}

bool SqliteCsvRows::writeDataRows(const ExportJob &job, sqlite3 *db, const QString &table, const QString &columns,
                                  CsvOutputFile &file, int first, int last, const ExportTimeBounds &bounds)
{
    // SQLite binds values but not names, so table and columns go into the text and the range ends
    // are bound.
    const QByteArray sql =
        QStringLiteral("select %1 from %2 where RowCount>?1 and RowCount<=?2").arg(columns, table).toUtf8();
    QByteArray dateTime;
    dateTime.reserve(32);
    int rows = 0;
    // The lower end is exclusive and the upper inclusive, so chunks meet without a gap or a
    // repeat. With first 0, last 2500 and a chunk of 1000 they would be 1-1000, 1001-2000 and
    // 2001-2500; qMin trims the last one.
    for (int from = first; from < last; from += ExportJob::kChunkRows) {
        const SqliteStatement statement(db, sql);
        sqlite3_stmt *const s = statement.get();
        if (!s) {
            PANEL_DEBUG << "export rows" << sql << sqlite3_errmsg(db);
            continue;
        }
        sqlite3_bind_int64(s, 1, from);
        sqlite3_bind_int64(s, 2, qMin(last, from + ExportJob::kChunkRows));
        // A table with fewer than six columns still gives lines of six fields: the loop below
        // writes the commas and leaves the lacking cells empty.
        const int columns = qMin(6, sqlite3_column_count(s));
        while (sqlite3_step(s) == SQLITE_ROW) {
            // Rows are counted before the bounds check, so a stop is noticed even while no row
            // falls within the bounds.
            if (++rows % ExportJob::kStopCheckRows == 0 && job.stopRequested())
                return false;
            dateTimeField(s, 4, dateTime);
            if (!inBounds(bounds, dateTime))
                continue;
            QByteArray &line = file.utf8Line();
            for (int column = 0; column < 6; ++column) {
                if (column > 0)
                    line += ',';
                if (column == 4)
                    appendQuoted(line, dateTime.constData(), dateTime.size());
                else if (column < columns)
                    appendCell(line, s, column);
            }
            file.writeUtf8Line();
            if (file.failed())
                return false;
        }
    }
    return true;
}

bool SqliteCsvRows::writeGroupRows(const ExportJob &job, sqlite3 *db, const QString &table, CsvOutputFile &file,
                                   const ExportTimeBounds &bounds, int &rows)
{
    const QByteArray sql = QStringLiteral("select * from %1 ").arg(table).toUtf8();
    const SqliteStatement statement(db, sql);
    sqlite3_stmt *const s = statement.get();
    if (!s) {
        PANEL_DEBUG << "export rows" << sql << sqlite3_errmsg(db);
        return false;
    }
    const int columns = sqlite3_column_count(s);
    QByteArray dateTime;
    dateTime.reserve(32);
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(s)) == SQLITE_ROW) {
        // The count is the caller's and runs on from one call to the next.
        if (++rows % ExportJob::kStopCheckRows == 0 && job.stopRequested())
            return false;
        dateTimeField(s, 1, dateTime);
        if (!inBounds(bounds, dateTime))
            continue;
        QByteArray &line = file.utf8Line();
        for (int column = 0; column < columns; ++column) {
            if (column > 0)
                line += ',';
            // A date-time that could not be read leaves the field empty; if the row passes the
            // bounds, its stored cell is written instead.
            if (column == 1 && !dateTime.isEmpty())
                appendQuoted(line, dateTime.constData(), dateTime.size());
            else
                appendCell(line, s, column);
        }
        file.writeUtf8Line();
        if (file.failed())
            return false;
    }
    return true;
}
