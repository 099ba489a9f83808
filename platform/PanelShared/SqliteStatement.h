#ifndef SQLITESTATEMENT_H
#define SQLITESTATEMENT_H

#include <QByteArray>
#include <QtGlobal>

#include <sqlite3.h>

// A statement prepared on a connection of SQLite's own interface, finalized
// when it goes out of scope; get() is null when the text did not prepare
// (sqlite3_errmsg of the connection says why).
class SqliteStatement
{
public:
    SqliteStatement(sqlite3 *db, const QByteArray &sql)
    {
        if (sqlite3_prepare_v2(db, sql.constData(), sql.size(), &m_statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(m_statement);
            m_statement = nullptr;
        }
    }
    ~SqliteStatement() { sqlite3_finalize(m_statement); }
    sqlite3_stmt *get() const { return m_statement; }

private:
    Q_DISABLE_COPY(SqliteStatement)
    sqlite3_stmt *m_statement = nullptr;
};

#endif
