#ifndef SQLITECSVCELLS_H
#define SQLITECSVCELLS_H

#include <QByteArray>
#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

#include <cstring>

// Cells of a SQLite row written straight into a CSV line (UTF-8 bytes), as
// QVariant::toString() would give the value Qt's driver reads: the long row
// loops of the log exports read their rings this way, with no QVariant or
// QString per cell. Values that are not empty are quoted, inner double
// quotes doubled. Header-only: its users link SQLite and QtSql.
namespace SqliteCsvCells {

// The handle of an open QSQLITE connection; null for any other.
inline sqlite3 *handleOf(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.data());
}

inline bool digitsAt(const char *text, int from, int count, int *value)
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
// the stored bytes.
inline bool isStoredDateTime(const char *text, int size)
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

// A text cell in the stored date-time form as "yyyy-MM-dd HH:mm:ss" into
// `field`; false (field untouched) for any other cell.
inline bool storedDateTime(sqlite3_stmt *statement, int column, QByteArray &field)
{
    // read as text only when stored as text: a conversion would change what
    // the cell's type says afterwards
    const int type = sqlite3_column_type(statement, column);
    if (type != SQLITE_TEXT && type != SQLITE_BLOB)
        return false;
    const char *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    const int size = sqlite3_column_bytes(statement, column);
    if (!text || !isStoredDateTime(text, size))
        return false;
    field.resize(19);
    memcpy(field.data(), text, 19);
    field[10] = ' ';
    return true;
}

// The cell as the text Qt's driver would give.
inline QString cellText(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
        return QString();
    case SQLITE_INTEGER:
        return QString::number(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
        return QString::number(sqlite3_column_double(statement, column), 'g', QLocale::FloatingPointShortest);
    default:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, column)),
                                 sqlite3_column_bytes(statement, column));
    }
}

inline void appendQuoted(QByteArray &line, const char *text, int size)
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

inline void appendInteger(QByteArray &line, sqlite3_int64 value)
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
inline void appendCell(QByteArray &line, sqlite3_stmt *statement, int column)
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

} // namespace SqliteCsvCells

#endif
