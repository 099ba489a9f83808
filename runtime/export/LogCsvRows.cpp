/*
 * Reads the lists of data and alarm logs and turns their ring tables into CSV header and row
 * lines. A caller takes the records, gets the RowCount ranges of each from ringRanges and calls
 * writeLogRows once per range, in the order given. Data rows of a SQLite connection go to
 * SqliteCsvRows; alarm rows and other connections go through writeQueriedLogRows. If a table has
 * the RecordTime column, the column list, the shown time and the sort order come from RecordTime,
 * otherwise from the stored columns.
 */
#include "LogCsvRows.h"

#include "CsvOutputFile.h"
#include "ExportJob.h"
#include "PanelDebug.h"
#include "RecordTime.h"
#include "SqliteCsvRows.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// The order matters: writeDataHeader adds the time zone to entry 4, and the entries match the six
// fields of appendDataRow.
const char *const kDataColumns[] = {
    "#Column A:RowCount", "#Column B:TagName", "#Column C:Value", "#Column D:Validity(0-invalid,1-valid)",
    "#Column E:DateTime", "#Column F:ValId",
};

// Entries 3 and 4, time and date, get the zone in writeAlarmHeader; the ten entries match the ten
// fields of appendAlarmRow.
const char *const kAlarmColumns[] = {
    "#Column A:RowCount",
    "#Column B:Text",
    "#Column C:Number",
    "#Column D:Time",
    "#Column E:Date",
    ("#Column F:State(0-activated and deactivated,1-activated,2-activated ack and deactivated,3-activated and ack,"
     "6-activated deactivated and ack)"),
    "#Column G:Category(1-analogAlarm,2-discreteAlarm,3-systemAlarm)",
    "#Column H:ClassId(1-error,2-warning,3-systemAlarm,other-CustomType)",
    "#Column I:GroupId",
    "#Column J:ConnectName",
};

QString alarmTime(const QString &stored)
{
    const QString field = CsvFormat::dateTimeField(stored);
    // Cuts off the ten characters of the date and the one behind it: "2024-05-01 08:03:09" gives
    // "08:03:09".
    if (!field.isEmpty())
        return field.mid(11);
    // A bare time is brought to the same form: "8:3:9" gives "08:03:09" and "8:3" gives
    // "08:03:00", while milliseconds are dropped. Text that fits no format is returned as stored.
    for (const char *format : { "H:m:s", "H:m:s.z", "H:m" }) {
        const QTime time = QTime::fromString(stored.trimmed(), QLatin1String(format));
        if (time.isValid())
            return time.toString(QStringLiteral("HH:mm:ss"));
    }
    return stored;
}

} // namespace

QList<LogCsvRows::Record> LogCsvRows::records(const QSqlDatabase &db, bool alarm, bool *ok)
{
    QList<Record> list;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    const bool ran = query.exec(alarm ? QStringLiteral("select  Id,  RecordName, LineCount, CurrPos from AlarmLogFileInfo")
                                      : QStringLiteral("select  Id, RecordName, LineCount, CurrPos  from DataLogFileInfo"));
    if (!ran)
        PANEL_DEBUG << "export records" << query.lastError().text();
    while (ran && query.next()) {
        Record record;
        record.id = query.value(0).toInt();
        record.name = query.value(1).toString();
        record.lineCount = query.value(2).toInt();
        record.currPos = query.value(3).toInt();
        list.append(record);
    }
    // The list is empty both after a failed query and for a database without logs; only `ok` tells
    // the two apart.
    if (ok)
        *ok = ran;
    return list;
}

QList<LogCsvRows::Range> LogCsvRows::ringRanges(const Record &record)
{
    if (record.lineCount <= 0)
        return {};
    // A position at the end, or outside 1 to lineCount, means there is nothing to split, and the
    // table is read in one pass.
    if (record.currPos == record.lineCount || record.currPos <= 0 || record.currPos > record.lineCount)
        return { Range(0, record.lineCount) };
    // With lineCount 100 and currPos 30 the rows 31 to 100 come first, then 1 to 30. The lower
    // bound of a range is excluded and the upper one included, as in the where clause of
    // writeQueriedLogRows.
    return { Range(record.currPos, record.lineCount), Range(0, record.currPos) };
}

QString LogCsvRows::rowColumns(const QSqlDatabase &db, const QString &table, bool alarm)
{
    // With "*" the table's own column order reaches the row writers, which pick fields by index;
    // such a table must therefore have its columns in the order of the header.
    if (!db.record(table).contains(RecordTime::column()))
        return QStringLiteral("*");
    const int offset = RecordTime::zoneOffsetNow();
    return alarm ? RecordTime::alarmRowColumns(offset) : RecordTime::dataRowColumns(offset);
}

QString LogCsvRows::shownDateTime(const QSqlDatabase &db, const QString &table)
{
    if (!db.record(table).contains(RecordTime::column()))
        return QStringLiteral("DateTime");
    return RecordTime::shownDateTimeSql(RecordTime::zoneOffsetNow());
}

QString LogCsvRows::oldestFirst(const QSqlDatabase &db, const QString &table, bool alarm)
{
    // RowCount comes last to settle the order of rows with equal times.
    const QString stored = alarm ? QStringLiteral("Date,Time,RowCount") : QStringLiteral("DateTime,RowCount");
    return db.record(table).contains(RecordTime::column()) ? RecordTime::orderSql(stored, false) : stored;
}

namespace {

// "#Column E:DateTime(UTC+08:00)": the zone the exported times are given in.
QString zonedTitle(const char *column)
{
    return CsvFormat::title(column) + QLatin1Char('(') + RecordTime::zoneTextNow() + QLatin1Char(')');
}

} // namespace

void LogCsvRows::writeDataHeader(CsvOutputFile &file, const QString &recordName)
{
    file.writeLine(QLatin1Char('#') + recordName);
    file.writeLine(QStringLiteral(" "));
    // This compares pointers, not text, which works because the loop variable holds the very
    // pointers stored in the array.
    for (const char *column : kDataColumns)
        file.writeLine(column == kDataColumns[4] ? zonedTitle(column) : CsvFormat::title(column));
    file.writeLine(QStringLiteral(" "));
    file.writeLine(CsvFormat::title("RowCount,TagName,Value,Validity,DateTime,ValId"));
}

void LogCsvRows::writeAlarmHeader(CsvOutputFile &file, const QString &recordName)
{
    file.writeLine(QLatin1Char('#') + recordName);
    file.writeLine(QStringLiteral(" "));
    for (const char *column : kAlarmColumns)
        file.writeLine(column == kAlarmColumns[3] || column == kAlarmColumns[4] ? zonedTitle(column)
                                                                               : CsvFormat::title(column));
    file.writeLine(QStringLiteral(" "));
    file.writeLine(CsvFormat::title("RowCount,Text,Number,Time,Date,State,Category,ClassId,GroupId,ConnectName"));
}

void LogCsvRows::appendDataRow(QString &line, const QSqlQuery &query, const QString &dateTimeField)
{
    for (int column = 0; column < 6; ++column) {
        if (column > 0)
            line += QLatin1Char(',');
        // Column 4 is written from the passed text even when that is empty; unlike appendGroupRow,
        // there is no fallback to the stored value.
        CsvFormat::quoteCsvField(line, column == 4 ? dateTimeField : query.value(column).toString());
    }
}

void LogCsvRows::appendAlarmRow(QString &line, const QSqlQuery &query)
{
    for (int column = 0; column < 10; ++column) {
        if (column > 0)
            line += QLatin1Char(',');
        QString field = query.value(column).toString();
        // Only the text and the time are converted; the date in column 4 goes out as the query
        // delivers it.
        if (column == 1)
            field = CsvFormat::decodeAlarmText(field);
        else if (column == 3)
            field = alarmTime(field);
        CsvFormat::quoteCsvField(line, field);
    }
}

bool LogCsvRows::writeLogRows(const ExportJob &job, const QSqlDatabase &db, const QString &table, bool alarm,
                              CsvOutputFile &file, int first, int last, const ExportTimeBounds &bounds)
{
    if (!alarm) {
        // Alarm rows stay on the QSqlQuery path, where their text is decoded and alarmRowStep is
        // called.
        if (sqlite3 *handle = SqliteCsvRows::handleOf(db))
            return SqliteCsvRows::writeDataRows(job, handle, table, rowColumns(db, table, false), file, first, last,
                                                bounds);
    }
    return writeQueriedLogRows(job, db, table, alarm, file, first, last, bounds);
}

bool LogCsvRows::writeQueriedLogRows(const ExportJob &job, const QSqlDatabase &db, const QString &table, bool alarm,
                                     CsvOutputFile &file, int first, int last, const ExportTimeBounds &bounds)
{
    int rows = 0;
    // Splits the range into queries of at most kChunkRows: 0 to 12000000 is read as (0, 5000000],
    // (5000000, 10000000] and (10000000, 12000000]. Since each query excludes its lower bound, no
    // row is read twice at a seam.
    for (int from = first; from < last; from += ExportJob::kChunkRows) {
        const int to = qMin(last, from + ExportJob::kChunkRows);
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("select %1 from %2 where RowCount>%3 and RowCount<=%4")
                            .arg(rowColumns(db, table, alarm), table)
                            .arg(from)
                            .arg(to))) {
            // A chunk whose query fails is logged and passed over, and the result can still be
            // true; false comes from a stop request or a failed write. writeQueriedRows for groups
            // differs and fails on a query error.
            PANEL_DEBUG << "export rows" << table << query.lastError().text();
            continue;
        }
        while (query.next()) {
            if (++rows % ExportJob::kStopCheckRows == 0 && job.stopRequested())
                return false;
            // The time bounds apply to data rows alone; alarm rows are written whatever their
            // time.
            if (alarm) {
                if (job.alarmRowStep)
                    job.alarmRowStep();
                appendAlarmRow(file.line(), query);
            } else {
                const QString dateTime = CsvFormat::dateTimeField(query.value(4).toString());
                if (!bounds.contains(dateTime))
                    continue;
                appendDataRow(file.line(), query, dateTime);
            }
            file.writeLine();
            if (file.failed())
                return false;
        }
    }
    return true;
}
