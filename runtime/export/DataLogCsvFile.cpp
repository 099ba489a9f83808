/*
 * Writes the data-log records of one storage location as CSV files, one file per record, either
 * with the logged rows as they are or turned into one line per date-time with a column per tag.
 * Both entry points need an open connection, read the list of records, and for each one build the
 * name, open the file, write the rows, append the group-log blocks and close it. The first layout
 * streams rows straight from the table; the second collects a whole record in memory first,
 * because one line needs values from many rows. The first failure or a noticed stop request ends
 * the export with false, and files finished before it stay.
 */
#include "DataLogCsvFile.h"

#include "CsvOutputFile.h"
#include "ExportJob.h"
#include "GroupLogCsvFile.h"
#include "LogCsvRows.h"
#include "PanelDebug.h"
#include "RecordTime.h"
#include "UtilsHelper.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace {

// The cells of one tag, keyed by date-time, so that a line can be assembled from values that lie
// in different table rows.
struct TagColumn
{
    QHash<QString, QString> valueAt; // date-time field -> quoted value
};

// Fills the names in the order first met, which becomes the column order of the row-wise layout. A
// chunk whose query fails is logged and passed over, and the remaining chunks are still read.
bool collectTagNames(const QSqlDatabase &db, const QString &table, int lineCount, QStringList &names)
{
    for (int from = 0; from < lineCount; from += ExportJob::kChunkRows) {
        // Both bounds in the query are exclusive, hence the + 1. With chunks of 1000 and 2500 rows
        // the passes read rows 1 to 1000, 1001 to 2000 and 2001 to 2500.
        const int to = qMin(lineCount, from + ExportJob::kChunkRows) + 1;
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("select TagName from %1 where RowCount>%2 and RowCount<%3 group by TagName")
                            .arg(table).arg(from).arg(to))) {
            PANEL_DEBUG << "export tag names" << table << query.lastError().text();
            continue;
        }
        while (query.next()) {
            const QString name = query.value(0).toString();
            // The query's grouping removes repeats within one chunk only; a tag logged in several
            // chunks comes back once for each.
            if (!names.contains(name))
                names.append(name);
        }
    }
    return true;
}

// The values of a record by tag and date-time, and the date-times in the
// order first met.
bool collectValues(const ExportJob &job, const QSqlDatabase &db, const QString &table, int lineCount,
                   const ExportTimeBounds &bounds, QHash<QString, TagColumn> &columns, QStringList &dateTimes)
{
    QSet<QString> seen;
    int rows = 0;
    const QString shown = LogCsvRows::shownDateTime(db, table);
    for (int from = 0; from < lineCount; from += ExportJob::kChunkRows) {
        const int to = qMin(lineCount, from + ExportJob::kChunkRows) + 1;
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("select  TagName,Value,%1 from %2 where RowCount>%3 and RowCount<%4 ORDER BY TagName")
                            .arg(shown, table)
                            .arg(from)
                            .arg(to))) {
            PANEL_DEBUG << "export values" << table << query.lastError().text();
            continue;
        }
        while (query.next()) {
            // The count runs on across chunks, so small chunks do not put off the stop check.
            if (++rows % ExportJob::kStopCheckRows == 0 && job.stopRequested())
                return false;
            const QString dateTime = CsvFormat::dateTimeField(query.value(2).toString());
            if (!bounds.contains(dateTime))
                continue;
            const QString quoted = CsvFormat::quoteCsvField(dateTime);
            // The quoted date-time is the key here and in dateTimes, so the lookup while writing
            // must use the same form. A second value of a tag at the same date-time replaces the
            // first.
            columns[query.value(0).toString()].valueAt.insert(quoted, CsvFormat::quoteCsvField(query.value(1).toString()));
            if (!seen.contains(quoted)) {
                seen.insert(quoted);
                dateTimes.append(quoted);
            }
        }
    }
    return true;
}

// Writes the record's name, the column heads and one numbered line per date-time. Returns false on
// a stop or a failed write and leaves closing the file to the caller.
bool writeRowWiseRecord(const ExportJob &job, const QSqlDatabase &db, CsvOutputFile &file,
                        const LogCsvRows::Record &record, const ExportTimeBounds &bounds)
{
    const QString table = LogCsvRows::dataTable(record.id);
    file.writeLine(QLatin1Char('#') + record.name);
    file.writeLine(QStringLiteral(" "));
    QStringList names;
    collectTagNames(db, table, record.lineCount, names);
    // The zone of the times, in the form the other exports' column notes take.
    file.writeLine(QStringLiteral("#Column B:DateTime(%1)").arg(RecordTime::zoneTextNow()));
    // A reference to the file's own line buffer: text is added here and sent by writeLine()
    // without an argument. The loops below only append, so they rely on the buffer being empty
    // after each line.
    QString &line = file.line();
    line = CsvFormat::title("Row") + QLatin1Char(',') + CsvFormat::title("DateTime");
    for (const QString &name : qAsConst(names)) {
        line += QLatin1Char(',');
        CsvFormat::quoteCsvField(line, name);
    }
    file.writeLine();

    QHash<QString, TagColumn> columns;
    QStringList dateTimes;
    if (!collectValues(job, db, table, record.lineCount, bounds, columns, dateTimes))
        return false;
    for (int k = 0; k < dateTimes.size(); ++k) {
        line += QString::number(k);
        line += QLatin1Char(',');
        line += dateTimes.at(k);
        for (const QString &name : qAsConst(names)) {
            line += QLatin1Char(',');
            // A tag without a value at this date-time gives an empty cell, which keeps the columns
            // aligned. With tags A and B, A logged as 5 at t1 and B as 7 at t2, the lines are
            // 0,t1,5, and 1,t2,,7 apart from quoting.
            line += columns.value(name).valueAt.value(dateTimes.at(k));
        }
        file.writeLine();
        if (file.failed())
            return false;
    }
    file.writeLine(QString());
    return !file.failed();
}

} // namespace

QString DataLogCsvFile::wholeRecordFileName(const QString &path, const QString &recordName, int location,
                                            const QString &fileName)
{
    // Both parts are checked before the path is built; callers take the empty result as a failure
    // and open nothing.
    if (!CsvFormat::isSafeNamePart(recordName) || !CsvFormat::isSafeNamePart(fileName))
        return QString();
    const QString last = fileName.isEmpty()
                             ? UtilsHelper::getCurrentDateTime().toString(QStringLiteral("yyyy-MM-dd hh-mm-ss"))
                             : fileName;
    return path + QLatin1Char('/') + recordName + CsvFormat::locationMark(location) + last + QStringLiteral(".csv");
}

bool DataLogCsvFile::exportDataLogs(const ExportJob &job, const QSqlDatabase &db, int location,
                                    const QString &fileName, const QString &startTime, const QString &endTime)
{
    if (!db.isValid() || !db.isOpen())
        return false;
    const QList<LogCsvRows::Record> records = LogCsvRows::records(db, false);
    if (records.isEmpty())
        return false;
    const ExportTimeBounds bounds(startTime, endTime);
    for (const LogCsvRows::Record &record : records) {
        const QString name = wholeRecordFileName(job.path, record.name, location, fileName);
        if (name.isEmpty())
            return false;
        CsvOutputFile file(job.codec, job.path);
        if (!file.open(name))
            return false;
        LogCsvRows::writeDataHeader(file, record.name);
        bool rowsOk = true;
        // The ranges come oldest first and are written in that order, so the file stays in time
        // order where the numbering of the table has wrapped round.
        for (const LogCsvRows::Range &range : LogCsvRows::ringRanges(record)) {
            rowsOk = LogCsvRows::writeLogRows(job, db, LogCsvRows::dataTable(record.id), false, file, range.first,
                                              range.second, bounds);
            if (!rowsOk)
                break;
        }
        // After a stop the group blocks are left out. After rows that failed for another reason
        // they are still written, though the result is false either way.
        const bool groupsOk = !job.stopRequested()
                              && GroupLogCsvFile::writeGroupBlocks(job, db, file, record.id, bounds);
        // The file is closed before the results are tested, so a failed record does not skip it,
        // and a failing close counts as a failed export.
        const bool closed = file.close();
        if (!rowsOk || !groupsOk || !closed)
            return false;
    }
    return true;
}

bool DataLogCsvFile::exportDataLogsForRows(const ExportJob &job, const QSqlDatabase &db, int location,
                                           const QString &startTime, const QString &endTime)
{
    if (!db.isValid() || !db.isOpen())
        return false;
    const QList<LogCsvRows::Record> records = LogCsvRows::records(db, false);
    if (records.isEmpty())
        return false;
    const ExportTimeBounds bounds(startTime, endTime);
    for (const LogCsvRows::Record &record : records) {
        const QString name = wholeRecordFileName(job.path, record.name, location, QString());
        if (name.isEmpty())
            return false;
        CsvOutputFile file(job.codec, job.path);
        if (!file.open(name))
            return false;
        const bool valuesOk = writeRowWiseRecord(job, db, file, record, bounds);
        // Group blocks follow only when the lines above them are complete, unlike in the column
        // layout.
        const bool groupsOk = valuesOk && GroupLogCsvFile::writeGroupBlocks(job, db, file, record.id, bounds);
        const bool closed = file.close();
        if (!valuesOk || !groupsOk || !closed)
            return false;
    }
    return true;
}
