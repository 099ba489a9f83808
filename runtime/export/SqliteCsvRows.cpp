#include "SqliteCsvRows.h"

#include "CsvFormat.h"
#include "CsvOutputFile.h"
#include "ExportJob.h"
#include "PanelDebug.h"
#include "SqliteStatement.h"

#include <QDate>
#include <QLocale>
#include <QSqlDriver>
#include <QVariant>

#include <cstring>

namespace {

bool digitsAt(const char *text, int from, int count, int *value)
{
    int result = 0;
    for (int i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        result = result * 10 + (text[i] - '0');
    }
    *value = result;
    return true;
}

// "yyyy-MM-dd hh:mm:ss" (or with "T", or ".zzz" after it) at the start of
// the stored bytes, as CsvFormat reads its text.
bool isStoredForm(const char *text, int size)
{
    if (size < 19 || text[4] != '-' || text[7] != '-' || (text[10] != ' ' && text[10] != 'T') || text[13] != ':'
        || text[16] != ':')
        return false;
    if (size > 19 && text[19] != '.')
        return false;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    return digitsAt(text, 0, 4, &y) && digitsAt(text, 5, 2, &mo) && digitsAt(text, 8, 2, &d)
        && digitsAt(text, 11, 2, &h) && digitsAt(text, 14, 2, &mi) && digitsAt(text, 17, 2, &s)
        && QDate::isValid(y, mo, d) && QTime::isValid(h, mi, s);
}

// The date-time field of a stored cell into `field` (19 bytes, or empty
// when it does not read as one).
void dateTimeField(sqlite3_stmt *statement, int column, QByteArray &field)
{
    QString stored;
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
        break;
    case SQLITE_INTEGER:
        stored = QString::number(sqlite3_column_int64(statement, column));
        break;
    case SQLITE_FLOAT:
        stored = QString::number(sqlite3_column_double(statement, column), 'g', QLocale::FloatingPointShortest);
        break;
    default: {
        // read as text only when stored as text: a conversion would change
        // what the cell's type says afterwards
        const char *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        const int size = sqlite3_column_bytes(statement, column);
        if (text && isStoredForm(text, size)) {
            field.resize(19);
            memcpy(field.data(), text, 19);
            field[10] = ' ';
            return;
        }
        stored = QString::fromUtf8(text, size);
        break;
    }
    }
    // the rare other forms take the text road
    field = CsvFormat::dateTimeField(stored).toLatin1();
}

void appendQuoted(QByteArray &line, const char *text, int size)
{
    if (size <= 0)
        return;
    line += '"';
    if (!memchr(text, '"', size_t(size))) {
        line.append(text, size);
    } else {
        for (int i = 0; i < size; ++i) {
            if (text[i] == '"')
                line += '"';
            line += text[i];
        }
    }
    line += '"';
}

void appendInteger(QByteArray &line, sqlite3_int64 value)
{
    char digits[24];
    int at = sizeof digits;
    sqlite3_uint64 magnitude = value < 0 ? 0 - sqlite3_uint64(value) : sqlite3_uint64(value);
    do {
        digits[--at] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0)
        digits[--at] = '-';
    appendQuoted(line, digits + at, int(sizeof digits) - at);
}

// One cell as QVariant::toString() gives the value the driver reads.
void appendCell(QByteArray &line, sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
        return;
    case SQLITE_INTEGER:
        appendInteger(line, sqlite3_column_int64(statement, column));
        return;
    case SQLITE_FLOAT: {
        const QByteArray number =
            QString::number(sqlite3_column_double(statement, column), 'g', QLocale::FloatingPointShortest).toLatin1();
        appendQuoted(line, number.constData(), number.size());
        return;
    }
    default: {
        const char *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        appendQuoted(line, text, sqlite3_column_bytes(statement, column));
        return;
    }
    }
}

bool inBounds(const ExportTimeBounds &bounds, const QByteArray &field)
{
    return bounds.contains(QLatin1String(field.constData(), field.size()));
}

} // namespace

sqlite3 *SqliteCsvRows::handleOf(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.data());
}

bool SqliteCsvRows::writeDataRows(const ExportJob &job, sqlite3 *db, const QString &table, CsvOutputFile &file,
                                  int first, int last, const ExportTimeBounds &bounds)
{
    const QByteArray sql = QStringLiteral("select  * from %1 where RowCount>?1 and RowCount<=?2").arg(table).toUtf8();
    QByteArray dateTime;
    dateTime.reserve(32);
    int rows = 0;
    for (int from = first; from < last; from += ExportJob::kChunkRows) {
        const SqliteStatement statement(db, sql);
        sqlite3_stmt *const s = statement.get();
        if (!s) {
            PANEL_DEBUG << "export rows" << sql << sqlite3_errmsg(db);
            continue;
        }
        sqlite3_bind_int64(s, 1, from);
        sqlite3_bind_int64(s, 2, qMin(last, from + ExportJob::kChunkRows));
        const int columns = qMin(6, sqlite3_column_count(s));
        while (sqlite3_step(s) == SQLITE_ROW) {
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
        if (++rows % ExportJob::kStopCheckRows == 0 && job.stopRequested())
            return false;
        dateTimeField(s, 1, dateTime);
        if (!inBounds(bounds, dateTime))
            continue;
        QByteArray &line = file.utf8Line();
        for (int column = 0; column < columns; ++column) {
            if (column > 0)
                line += ',';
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
