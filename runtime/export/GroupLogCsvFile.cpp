/*
 * Writes the group part of a data log's CSV file from the project's group list and the group
 * tables of the log database. writeGroupBlocks gets the groups from groupsOf and writes a head and
 * the rows for each, through SqliteCsvRows when the connection yields a SQLite handle and through
 * writeQueriedRows otherwise. One row counter is handed through all blocks, and the first block
 * that fails ends the record.
 */
#include "GroupLogCsvFile.h"

#include "CsvOutputFile.h"
#include "ExportJob.h"
#include "PanelDebug.h"
#include "SqliteCsvRows.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

QList<GroupLogCsvFile::Group> GroupLogCsvFile::groupsOf(const ExportJob &job, int recordId)
{
    QList<Group> groups;
    if (!job.projectDb.isValid())
        return groups;
    QSqlQuery query(job.projectDb);
    query.setForwardOnly(true);
    // A failed query gives the same empty list as a record without groups, so writeGroupBlocks
    // then writes no block and still returns true.
    if (!query.exec(QStringLiteral("select GroupId, GroupName, TagName from grouprecord where RecordId = %1").arg(recordId))) {
        PANEL_DEBUG << "export groups" << query.lastError().text();
        return groups;
    }
    while (query.next()) {
        Group group;
        group.id = query.value(0).toInt();
        group.name = query.value(1).toString();
        group.tagNames = query.value(2).toString();
        groups.append(group);
    }
    return groups;
}

void GroupLogCsvFile::writeBlockHead(CsvOutputFile &file, const Group &group)
{
    file.writeLine(QStringLiteral(" "));
    file.writeLine(group.name);
    file.writeLine(CsvFormat::title("Row") + QLatin1Char(',') + CsvFormat::title("DateTime") + QLatin1Char(',')
                   + group.tagNames);
}

void GroupLogCsvFile::appendGroupRow(QString &line, const QSqlQuery &query, int columns, const QString &dateTime)
{
    for (int column = 0; column < columns; ++column) {
        if (column > 0)
            line += QLatin1Char(',');
        if (column == 1 && !dateTime.isEmpty())
            CsvFormat::quoteCsvField(line, dateTime);
        else
            CsvFormat::quoteCsvField(line, query.value(column).toString());
    }
}

bool GroupLogCsvFile::writeQueriedRows(const ExportJob &job, const QSqlDatabase &db, const QString &table,
                                       CsvOutputFile &file, const ExportTimeBounds &bounds, int &rows)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("select * from %1 ").arg(table))) {
        PANEL_DEBUG << "export group" << table << query.lastError().text();
        return false;
    }
    const int columns = query.record().count();
    while (query.next()) {
        // Rows are counted before the bounds test, so a long run of rows outside the range still
        // reaches the stop check at the 1000th, 2000th and so on.
        if (++rows % ExportJob::kStopCheckRows == 0 && job.stopRequested())
            return false;
        const QString dateTime = CsvFormat::dateTimeField(query.value(1).toString());
        // The test comes before anything is put into the file's line buffer; a skipped row
        // therefore leaves no text for the next one.
        if (!bounds.contains(dateTime))
            continue;
        appendGroupRow(file.line(), query, columns, dateTime);
        file.writeLine();
        if (file.failed())
            return false;
    }
    return true;
}

bool GroupLogCsvFile::writeGroupBlocks(const ExportJob &job, const QSqlDatabase &db, CsvOutputFile &file,
                                       int recordId, const ExportTimeBounds &bounds)
{
    int rows = 0;
    sqlite3 *const handle = SqliteCsvRows::handleOf(db);
    for (const Group &group : groupsOf(job, recordId)) {
        writeBlockHead(file, group);
        const bool written = handle ? SqliteCsvRows::writeGroupRows(job, handle, table(group.id), file, bounds, rows)
                                    : writeQueriedRows(job, db, table(group.id), file, bounds, rows);
        // False covers a stop request, a failed write and a failed query alike; the head written
        // just before stays in the file.
        if (!written)
            return false;
    }
    return true;
}
