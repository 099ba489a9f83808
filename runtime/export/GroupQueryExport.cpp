/*
 * Exports one CSV file per data-log record, holding the record's own rows and then the rows that a
 * query selects from its group tables. exportDataLogsByQuery opens the file, has LogCsvRows write
 * the log rows and hands each group to writeGroup, which takes its SQL and bound values from
 * groupQuery. That SQL is a whole table, a plain condition or a rewritten report query; the
 * rewrite works on fixed character positions, so reportQueryFits has to pass first. The `found`
 * flag shared by a record's groups decides whether its file is kept.
 */
#include "GroupQueryExport.h"

#include "CsvFormat.h"
#include "CsvOutputFile.h"
#include "DataLogCsvFile.h"
#include "ExportJob.h"
#include "GroupLogCsvFile.h"
#include "LogCsvRows.h"
#include "PanelDebug.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>

namespace {

// The condition on the query tag and the time range, with its values.
QString condition(const GroupQueryExport::Query &q, QVariantList *values)
{
    // Each part with a placeholder is added in step with its value, because writeGroup binds the
    // values by position.
    QStringList parts;
    if (!q.start.isEmpty()) {
        parts << QStringLiteral("DateTime >= ?");
        values->append(q.start);
    }
    if (!q.end.isEmpty()) {
        parts << QStringLiteral("DateTime <= ?");
        values->append(q.end);
    }
    // A column name cannot be bound as a value, so it is built from the integer tag id.
    const QString column = QStringLiteral("Tag_%1").arg(q.tagId);
    if (q.value.contains(QLatin1Char('.'))) {
        // "12.5" has one decimal, so m is 125 and scale 10, and the tag must lie between 12.4 and
        // 12.6, both excluded. Text that does not convert gets the bounds > 1 and < 0, which no
        // number meets.
        const int d = GroupQueryExport::decimalPlaces(q.value);
        bool ok = false;
        const qlonglong m = QString(q.value).remove(QLatin1Char('.')).toLongLong(&ok);
        const double scale = std::pow(10.0, d);
        parts << column + QStringLiteral(" > ? and ") + column + QStringLiteral(" < ?");
        // A value that is no number selects nothing.
        values->append(ok ? QString::number((m - 1) / scale).toDouble() : 1.0);
        values->append(ok ? QString::number((m + 1) / scale).toDouble() : 0.0);
    } else {
        parts << column + QStringLiteral(" = ?");
        values->append(q.value);
    }
    return QLatin1Char(' ') + parts.join(QStringLiteral(" and ")) + QLatin1Char(' ');
}

// Whether the report query is the history cell's own form on that table.
bool reportQueryFits(const QString &sql, const QString &table)
{
    // The pattern pins "select DateTime" to the start, on which groupQuery's replacement at
    // position 7 depends, and it demands the "##" that the condition replaces. The captured table
    // must be the group's own, so a report on GroupLog_3 leaves the other groups out.
    static const QRegularExpression form(QStringLiteral("^select DateTime[^;'\"]* from (GroupLog_[0-9]+) where id > 0 and ##[^;'\"#]*$"));
    const QRegularExpressionMatch match = form.match(sql);
    return match.hasMatch() && match.captured(1) == table;
}

// The columns of the query that hold the date and time.
QList<int> dateTimeColumns(const QString &sql, bool fromReport)
{
    if (!fromReport)
        return { 1 };
    QList<int> columns;
    // The index of a comma-separated piece serves as the column index: "select id,DateTime ,Tag_7
    // from ..." gives column 1. The last piece also carries everything from "from" onwards, hence
    // the test on its beginning only.
    const QStringList pieces = sql.split(QLatin1Char(','));
    for (int i = 0; i < pieces.size(); ++i) {
        if (pieces.at(i) == QLatin1String("DateTime ") || (i == pieces.size() - 1 && pieces.at(i).startsWith(QLatin1String("DateTime"))))
            columns << i;
    }
    return columns;
}

QString columnLine(const GroupLogCsvFile::Group &group, const QString &reportHeader)
{
    if (reportHeader.isEmpty())
        return CsvFormat::title("Row") + QLatin1Char(',') + CsvFormat::title("DateTime") + QLatin1Char(',') + group.tagNames;
    // The first character of the header is dropped before the split, and "-1" stands for the
    // date-time column: ",-1,Speed" gives the titles for Row and DateTime, then Speed.
    QStringList titles = reportHeader.mid(1).split(QLatin1Char(','));
    for (QString &title : titles) {
        if (title == QLatin1String("-1"))
            title = CsvFormat::title("DateTime");
    }
    return CsvFormat::title("Row") + QLatin1Char(',') + titles.join(QLatin1Char(','));
}

// One group's block; `found` is set when a row was chosen. False: a write failed.
bool writeGroup(const QSqlDatabase &db, CsvOutputFile &file, const GroupLogCsvFile::Group &group,
                const GroupQueryExport::Query &q, const ExportTimeBounds &bounds, bool *found)
{
    QString sql;
    QVariantList values;
    if (!GroupQueryExport::groupQuery(q, GroupLogCsvFile::table(group.id), &sql, &values))
        return true;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(sql);
    for (const QVariant &value : qAsConst(values))
        query.addBindValue(value);
    if (!query.exec()) {
        PANEL_DEBUG << "query export" << group.id << query.lastError().text();
        return true; // the group is left out, the record goes on
    }
    file.writeLine(QStringLiteral(" "));
    file.writeLine(group.name);
    file.writeLine(columnLine(group, q.reportHeader));
    // This test has to mirror groupQuery: with a negative interval the SQL is "select *" even if a
    // report query is set, and the date is then in column 1.
    const QList<int> dateColumns = dateTimeColumns(sql, !q.reportSql.isEmpty() && q.sampleInterval >= 0);
    const int columns = query.record().count();
    int counter = 0;
    while (query.next()) {
        // With an interval of 3 the counter passes over two rows after each chosen one, so rows 1,
        // 4 and 7 are taken. Intervals of 1 or less take every row.
        if (counter >= 1 && counter < q.sampleInterval) {
            ++counter;
            continue;
        }
        counter = 1;
        *found = true;
        QString &line = file.line();
        bool inside = true;
        for (int column = 0; column < columns; ++column) {
            if (column > 0)
                line += QLatin1Char(',');
            QString text = query.value(column).toString();
            if (dateColumns.contains(column)) {
                // A query may hold several date columns; the row is written only if all of them
                // lie within the bounds.
                inside = inside && bounds.contains(text);
                const QString shown = CsvFormat::dateTimeField(text);
                if (!shown.isEmpty())
                    text = shown;
            }
            CsvFormat::quoteCsvField(line, text);
        }
        // The row is already in the file's line buffer by now. Without the clear, a rejected row
        // would run into the next one.
        if (inside)
            file.writeLine();
        else
            line.clear();
        if (file.failed())
            return false;
    }
    return true;
}

} // namespace

int GroupQueryExport::decimalPlaces(const QString &value)
{
    // Trailing zeros count: "12.50" gives 2, which narrows the match in condition() to between
    // 12.49 and 12.51.
    const int dot = value.indexOf(QLatin1Char('.'));
    return dot < 0 ? 0 : value.size() - dot - 1;
}

bool GroupQueryExport::groupQuery(const Query &q, const QString &table, QString *sql, QVariantList *values)
{
    values->clear();
    // This check precedes the interval test, so a report on another table drops the group even
    // when whole tables are asked for.
    if (!q.reportSql.isEmpty() && !reportQueryFits(q.reportSql, table))
        return false;
    if (q.sampleInterval < 0) {
        *sql = QStringLiteral("select * from %1 ").arg(table);
        return true;
    }
    if (q.reportSql.isEmpty()) {
        *sql = QStringLiteral("select * from %1 where id > 0 and").arg(table) + condition(q, values);
        return true;
    }
    QString text = q.reportSql;
    // Position 7, right behind "select ", holds the first "DateTime" with its 8 characters. It
    // becomes the row id, which fits the Row title that columnLine puts first.
    text.replace(7, 8, QStringLiteral("id"));
    if (text.endsWith(QLatin1String("DESC")))
        text.replace(text.size() - 4, 4, QStringLiteral("ASC"));
    // The mark is looked up after the replacements, since putting "id" for "DateTime" moves it six
    // characters to the left.
    const int mark = text.indexOf(QLatin1String("##"));
    *sql = text.left(mark) + condition(q, values) + text.mid(mark + 2);
    return true;
}

bool GroupQueryExport::exportDataLogsByQuery(const ExportJob &job, const QSqlDatabase &db, int location,
                                             const Query &q)
{
    if (!db.isValid() || !db.isOpen())
        return false;
    const QList<LogCsvRows::Record> records = LogCsvRows::records(db, false);
    if (records.isEmpty())
        return false;
    const ExportTimeBounds bounds(q.start, q.end);
    int kept = 0;
    for (const LogCsvRows::Record &record : records) {
        const QString name = DataLogCsvFile::wholeRecordFileName(job.path, record.name, location, QString());
        if (name.isEmpty())
            return false;
        CsvOutputFile file(job.codec, job.path);
        if (!file.open(name))
            return false;
        file.writeLine(QLatin1Char('#') + record.name);
        // An empty query value counts as failed rows: no log rows are written, the groups still
        // run, and the export ends with false after this record.
        bool rowsOk = !q.value.isEmpty();
        for (const LogCsvRows::Range &range : LogCsvRows::ringRanges(record)) {
            if (!rowsOk)
                break;
            rowsOk = LogCsvRows::writeLogRows(job, db, LogCsvRows::dataTable(record.id), false, file, range.first,
                                              range.second, bounds);
        }
        bool found = false;
        bool groupsOk = true;
        for (const GroupLogCsvFile::Group &group : GroupLogCsvFile::groupsOf(job, record.id)) {
            if (job.stopRequested() || !writeGroup(db, file, group, q, bounds, &found)) {
                groupsOk = false;
                break;
            }
        }
        const bool closed = file.close(found);
        // The file is settled before the failure test below, so a record that broke off is also
        // kept or removed by whether a group row was found and the close succeeded.
        if (found && closed)
            ++kept;
        else
            QFile::remove(name);
        if (!rowsOk || !groupsOk)
            return false;
    }
    // Records without a match do not fail the export by themselves; one kept file is enough for
    // true.
    return kept > 0;
}
