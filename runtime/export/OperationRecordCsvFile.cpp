/*
 * Writes the stored operation records to one time-stamped CSV file in the job's folder.
 * exportOperationRecords opens the file and writes the header before it runs the query, then
 * copies row after row through the file's line buffer until the rows end, a write fails or a stop
 * is requested. The header text, the select list and the loop in appendRow share one order of five
 * columns and have to change together.
 */
#include "OperationRecordCsvFile.h"

#include "CsvFormat.h"
#include "CsvOutputFile.h"
#include "ExportJob.h"
#include "PanelDebug.h"
#include "UtilsHelper.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// Gives 0 when the query fails or finds no row; selectRows then asks for RowCount<= 0.
int storedLineCount(const QSqlDatabase &db)
{
    QSqlQuery query(db);
    if (query.exec(QStringLiteral("select  LineCount from OperationRecordInfo")) && query.next())
        return query.value(0).toInt();
    return 0;
}

} // namespace

QString OperationRecordCsvFile::baseName()
{
    return CsvFormat::title("OperationRecord");
}

void OperationRecordCsvFile::writeHeader(CsvOutputFile &file)
{
    file.writeLine(QLatin1Char('#') + baseName());
    file.writeLine(QStringLiteral(" "));
    file.writeLine(CsvFormat::title("UserName,ComponentName,Date,Time,ActionDescription"));
}

bool OperationRecordCsvFile::selectRows(const QSqlDatabase &db, QSqlQuery &query)
{
    // Has to be set before exec to take effect; the export only steps forward, so passed rows need
    // not be kept.
    query.setForwardOnly(true);
    const QString statement = QStringLiteral("select UserName, ComponentName, Date, Time, ActionDescription from %1 "
                                             "where RowCount<= %2  order by ModifyTime ASC ")
                                  .arg(QStringLiteral("OperationRecordTable"))
                                  .arg(storedLineCount(db));
    if (query.exec(statement))
        return true;
    PANEL_DEBUG << "export operation record" << query.lastError().text();
    return false;
}

void OperationRecordCsvFile::appendRow(QString &line, const QSqlQuery &query)
{
    for (int column = 0; column < 5; ++column) {
        if (column > 0)
            line += QLatin1Char(',');
        CsvFormat::quoteCsvField(line, query.value(column).toString());
    }
}

bool OperationRecordCsvFile::exportOperationRecords(const ExportJob &job, const QSqlDatabase &db)
{
    if (!db.isValid() || !db.isOpen())
        return false;
    const QString name = job.path + QLatin1Char('/') + baseName() + QLatin1Char('_')
                         + UtilsHelper::getCurrentDateTime().toString(QStringLiteral("yyyy-MM-dd hh-mm-ss"))
                         + QStringLiteral(".csv");
    CsvOutputFile file(job.codec, job.path);
    if (!file.open(name))
        return false;
    writeHeader(file);
    QSqlQuery query(db);
    if (!selectRows(db, query)) {
        file.close(false);
        return false;
    }
    int rows = 0;
    while (query.next()) {
        if (++rows % ExportJob::kStopCheckRows == 0 && job.stopRequested())
            break;
        appendRow(file.line(), query);
        file.writeLine();
        if (file.failed())
            break;
    }
    // next() leaves the query on no valid row once the rows have run out. A query still standing
    // on a row was left by one of the breaks above, so the file lacks rows.
    const bool complete = !query.isActive() || !query.isValid();
    const bool closed = file.close();
    return closed && complete && !job.stopRequested();
}
