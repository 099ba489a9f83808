// The printer server's four page drawings: data-log records, the alarm log,
// the current alarms and a recipe's data record, as tables on 1-bit A4 pages.

#include "PageCanvas.h"
#include "PanelDebug.h"
#include "PrinterServer.h"
#include "RecordTime.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <memory>

namespace {

constexpr int kDataLogColumns = 4;
constexpr int kAlarmUnit = PageCanvas::kTableWidth / 8;   // 561
constexpr int kRecipeColumn = PageCanvas::kTableWidth / 2;   // 2244
// The usable height of a page: from the table top to the bottom rule.
constexpr int kTableHeight = PageCanvas::kHeight - 945;

const QString kBackslashes = QStringLiteral("\\\\");

// The log database of a data log, opened read-only on a connection of this
// thread and closed with the scope.
class LogConnection
{
public:
    // A failed open is only logged. Queries on the connection then fail too, the row count stays
    // 0, and the print ends with the no-data report.
    explicit LogConnection(const QString &path)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"));
        if (path.isEmpty() || !db.open())
            PANEL_DEBUG << "data log not readable:" << path << db.lastError().text();
    }
    // Qt wants no query or handle left on a connection when it is removed, so a LogConnection must
    // be declared before the queries that use it and outlive them.
    ~LogConnection() { QSqlDatabase::removeDatabase(m_name); }
    QSqlDatabase database() const { return QSqlDatabase::database(m_name, false); }

private:
    // The name is fixed, so only one LogConnection may live at a time: adding a second under the
    // same name would replace the first.
    const QString m_name = QStringLiteral("PrinterServerLog");
};

bool execLogged(QSqlQuery &query)
{
    if (query.exec())
        return true;
    PANEL_DEBUG << query.lastError().text();
    return false;
}

// The rows' instant (RecordTime) where the table has it, bounded by the
// view's range in the panel's zone now and printed at that zone; else
// their texts.
struct PrintedTime
{
    PrintedTime(const QSqlDatabase &db, int fileId)
        : keyed(db.record(QStringLiteral("datalog_%1").arg(fileId)).contains(RecordTime::column()))
    {
    }
    QString bound() const { return keyed ? RecordTime::column() : QStringLiteral("DateTime"); }
    QString shown() const
    {
        return keyed ? RecordTime::shownDateTimeSql(RecordTime::zoneOffsetNow()) : QStringLiteral("DateTime");
    }
    // Must match bound(): a key is compared with the key column and a text with the DateTime text,
    // never one with the other.
    QVariant value(const QString &text) const { return keyed ? QVariant(RecordTime::keyOfShownText(text)) : QVariant(text); }

    const bool keyed;
};

// Counts the rows the later walk will draw, by the same conditions. With LineCount 1000 the bound
// is RowCount < 1001, so row 1000 is still in. The table name cannot be a bound value, so the
// integer id is put into the text. A failed query counts as 0 rows.
int dataLogRowCount(QSqlQuery &query, int fileId, int lineCount, const PrintedTime &time, const DataLogPrintRecord &record)
{
    query.prepare(QStringLiteral("select Count(*) from datalog_%1 where RowCount<? and %2 between ? and ?")
                      .arg(fileId)
                      .arg(time.bound()));
    query.addBindValue(lineCount + 1);
    query.addBindValue(time.value(record.startTime));
    query.addBindValue(time.value(record.endTime));
    int count = 0;
    if (execLogged(query)) {
        while (query.next())
            count = query.value(0).toInt();
    }
    return count;
}

} // namespace

// The pause keeps the thread running, and setPrintSource takes no new job until it is over.
void PrinterServer::reportEmpty()
{
    report(PRINTER_NO_DATA);
    pause(5000);
}

// Names the page, prints it and clears the image for the next; false (the
// server has reported the failure) ends the drawing.
bool PrinterServer::finishPage(PageCanvas &canvas, int page)
{
    makePageFileName(page);
    if (!printPage(canvas.image())) {
        canvas.end();
        return false;
    }
    canvas.clear();
    return true;
}

// Counts first to fix the number of pages, then walks the rows once. The connection is declared
// first and so destroyed last, after the query on it.
void PrinterServer::printDataLogPages()
{
    const LogConnection connection(m_dataLog.databasePath);
    QSqlQuery query(connection.database());
    // Set before the query runs: Qt then need not keep rows already passed, however long the log.
    query.setForwardOnly(true);
    // The ring's file id and fill, read once: the logger goes on meanwhile.
    query.prepare(QStringLiteral("select Id,LineCount from DataLogFileInfo where RecordName = ?"));
    query.addBindValue(m_dataLog.recordName);
    int fileId = 0;
    int lineCount = 0;
    if (execLogged(query) && query.next()) {
        fileId = query.value(0).toInt();
        lineCount = query.value(1).toInt();
    }
    const PrintedTime time(connection.database(), fileId);
    const int count = dataLogRowCount(query, fileId, lineCount, time, m_dataLog);
    if (count <= 0) {
        reportEmpty();
        return;
    }
    PageCanvas canvas(m_dpi);
    if (canvas.isNull()) {
        report(PRINTER_TASK_ERR);
        return;
    }
    const int p = canvas.pitch();
    // With a pitch of 92 dots, 6071 / 92 = 65, less 2 for the header line and a spare, is 63 rows;
    // 130 rows then need (130 + 62) / 63 = 3 pages.
    const int perPage = qMax(1, kTableHeight / p - 2);
    const int pages = (count + perPage - 1) / perPage;
    // One forward-only walk in ring order, a page's rows at a time.
    query.prepare(QStringLiteral("select TagName,Value,Validity,%2 from datalog_%1 where RowCount < ? and "
                                 "%3 between ? and ? order by RowCount")
                      .arg(fileId)
                      .arg(time.shown(), time.bound()));
    // Same bounds in the same order as in the count, or the page total would not fit the walk.
    query.addBindValue(lineCount + 1);
    query.addBindValue(time.value(m_dataLog.startTime));
    query.addBindValue(time.value(m_dataLog.endTime));
    execLogged(query);
    const int column = PageCanvas::kTableWidth / kDataLogColumns;
    for (int page = 1; page <= pages; ++page) {
        canvas.title(tr("History Data Record"));
        // The title's rule lies one title height above the table; 0.9 starts the subtitle just
        // below it, at 337 under a rule at 322 for a height of 150.
        const int top = int(PageCanvas::kTop - 0.9 * canvas.titleHeight());
        canvas.subtitle(kBackslashes + m_dataLog.recordName, top, top + canvas.subtitleHeight() - 1, Qt::AlignLeft);
        canvas.setBody(true, true);
        const char *const headers[kDataLogColumns] = { "TagName", "Value", "Validity", "DateTime" };
        for (int i = 0; i < kDataLogColumns; ++i)
            canvas.cell(int(i * column + 236.0), PageCanvas::kTop, column, p, QString::fromLatin1(headers[i]));
        canvas.rule(PageCanvas::kTop + p);
        canvas.footer(page, true);
        canvas.setBody(false, false);
        int y = PageCanvas::kTop + p;
        int rows = 0;
        // The row limit is tested first: calling next() on a full page would swallow the row that
        // opens the following one.
        while (rows < perPage && query.next()) {
            for (int i = 0; i < kDataLogColumns; ++i)
                canvas.cell(int(i * column + 236.0), y, column, p, query.value(i).toString());
            y += p;
            canvas.rule(y);
            ++rows;
        }
        // The walk may bring fewer rows than the count did; a page with only its headings is not
        // printed.
        if (rows == 0)
            break;
        if (!finishPage(canvas, page))
            return;
    }
    canvas.end();
    report(PRINTER_SUCCESS);
}

void PrinterServer::printAlarmLogPages()
{
    printAlarmPages(true);
}

void PrinterServer::printCurrentAlarmPages()
{
    printAlarmPages(false);
}

// Both alarm prints share this drawing; history changes the title and the subtitle's alignment,
// nothing else. row runs on across pages, so a new page starts at the first row not yet drawn.
void PrinterServer::printAlarmPages(bool history)
{
    const int rows = m_table.rowCount();
    if (rows == 0) {
        reportEmpty();
        return;
    }
    PageCanvas canvas(m_dpi);
    if (canvas.isNull()) {
        report(PRINTER_TASK_ERR);
        return;
    }
    const int p = canvas.pitch();
    // Model columns 0 to 5 and 7 (column 6 is left out): the first two units wide.
    const int widths[] = { 2 * kAlarmUnit, kAlarmUnit, kAlarmUnit, kAlarmUnit, kAlarmUnit, kAlarmUnit, kAlarmUnit };
    const int columns = int(sizeof widths / sizeof *widths);
    const QString subtitle = kBackslashes + QLatin1Char(' ') + tr("Alarm");
    int page = 1;
    int row = 0;
    while (row < rows) {
        canvas.title(history ? tr("Alarm Logs") : tr("Alarm"));
        canvas.subtitle(subtitle, PageCanvas::kTop - canvas.titleHeight(), PageCanvas::kTop - 1,
                        history ? Qt::AlignLeft : Qt::AlignLeft | Qt::AlignBottom);
        canvas.setBody(false, false);
        int x = PageCanvas::kLeft;
        for (int c = 0; c < columns; x += widths[c], ++c)
            canvas.cell(x, PageCanvas::kTop, widths[c], p, m_table.header(c));
        canvas.rule(PageCanvas::kTop + p);
        canvas.footer(page, false);
        canvas.setBody(false, false);
        int y = PageCanvas::kTop + p;
        for (; row < rows; ++row) {
            // A long first column wraps; its row grows by whole pitches (at
            // least one, also for an empty text).
            const int width = canvas.textWidth(m_table.cell(row, 0));
            // The first column is 1122 dots wide: a text of 2500 takes 2500 / 1122 = 2 and a
            // remainder, so 3 lines; one of exactly 1122 takes 1.
            const int lines = qMax(1, width / (2 * kAlarmUnit) + (width % (2 * kAlarmUnit) ? 1 : 0));
            const int h = p * lines;
            canvas.cell(PageCanvas::kLeft, y, widths[0], h, m_table.cell(row, 0),
                        Qt::AlignLeft | Qt::AlignBottom | Qt::TextWrapAnywhere);
            x = PageCanvas::kLeft + widths[0];
            for (int c = 1; c < columns; x += widths[c], ++c)
                canvas.cell(x, y, widths[c], p, m_table.cell(row, c));
            y += h;
            canvas.rule(y);
            // Ends the page when another row of this height would cross the bottom rule: for h =
            // 92, once y is over 6451. The break skips the loop's own ++row, so it is done here or
            // the row would print twice. After the last row the loop ends by itself.
            if (y > PageCanvas::kBottom - h && row + 1 < rows) {
                ++row;
                break;
            }
        }
        if (!finishPage(canvas, page))
            return;
        ++page;
    }
    canvas.end();
    report(PRINTER_SUCCESS);
}

void PrinterServer::printRecipePages()
{
    const int rows = m_table.rowCount();
    if (rows == 0) {
        reportEmpty();
        return;
    }
    PageCanvas canvas(m_dpi);
    if (canvas.isNull()) {
        report(PRINTER_TASK_ERR);
        return;
    }
    const int p = canvas.pitch();
    const int q = kTableHeight / p;
    // The block's four lines count as rows, and one line a page goes to the header. With p = 92, q
    // is 65: 130 rows give 134 / 64 = 2 and a remainder, so 3 pages, holding 60, 64 and 6 rows.
    const int pages = qMax(1, (rows + 4) / qMax(1, q - 1) + ((rows + 4) % qMax(1, q - 1) ? 1 : 0));
    const QString subtitle = m_recipeName + QLatin1Char(' ') + kBackslashes + QLatin1Char(' ') + m_dataRecordName;
    int row = 0;
    for (int page = 1; page <= pages && row < rows; ++page) {
        canvas.title(tr("Recipe Data Record"));
        canvas.subtitle(subtitle, PageCanvas::kTop - canvas.titleHeight(), PageCanvas::kTop - 1, Qt::AlignLeft);
        int top = PageCanvas::kTop;
        if (page == 1) {
            drawRecipeBlock(canvas);
            top += 4 * p;
        }
        canvas.setBody(true, true);
        canvas.cell(PageCanvas::kLeft, top, kRecipeColumn, p, m_table.header(0));
        canvas.cell(PageCanvas::kLeft + kRecipeColumn, top, kRecipeColumn, p, m_table.header(1));
        canvas.rule(top + p);
        canvas.footer(page, true);
        canvas.setBody(false, false);
        int y = top + p;
        for (; row < rows; ++row) {
            canvas.cell(PageCanvas::kLeft, y, kRecipeColumn, p, m_table.cell(row, 0));
            canvas.cell(PageCanvas::kLeft + kRecipeColumn, y, kRecipeColumn, p, m_table.cell(row, 1));
            y += p;
            canvas.rule(y);
            if (PageCanvas::kBottom - p < y && row + 1 < rows) {
                ++row;
                break;
            }
        }
        // The page holding the last row is filed under the page total, earlier ones under their
        // own number.
        if (!finishPage(canvas, row < rows ? page : pages))
            return;
    }
    canvas.end();
    report(PRINTER_SUCCESS);
}

// The four lines over the first page's table: eight key and value pairs, two
// a line.
void PrinterServer::drawRecipeBlock(PageCanvas &canvas)
{
    // Keys and values are paired by index. If the recipe's row was not found the block is empty,
    // and value() gives empty texts instead of failing.
    const QString keys[] = { tr("Name"), tr("Storage location"), tr("Path"), tr("Number"),
                             tr("Version"), tr("Synchronize tags"), tr("Tags offline"), tr("Synchronization") };
    const QString values[] = { m_recipeName, m_recipeBlock.value(0), m_recipeBlock.value(1), QString::number(m_recipeId),
                               m_recipeBlock.value(2), m_recipeBlock.value(3), m_recipeBlock.value(4), m_recipeBlock.value(5) };
    const double cellWidth = (PageCanvas::kWidth - 472) * 0.25;
    for (int k = 0; k < 8; ++k) {
        const int y = PageCanvas::kTop + (k / 2) * canvas.pitch();
        const int keyCell = 2 * (k % 2);
        canvas.setBody(true, true);
        canvas.cell(int(keyCell * cellWidth + 236.0), y, 1122, canvas.bodyHeight(), keys[k]);
        canvas.setBody(false, false);
        canvas.cell(int((keyCell + 1) * cellWidth + 236.0), y, 1122, canvas.bodyHeight(), values[k]);
    }
}
