/*
 * Copies chosen tables from an old SQLite database into a new one over a single connection. run
 * opens the new file as "main", attaches the other as "old" and compares their columns, while it
 * only collects SQL text. The collected statements then run in order inside one transaction. A
 * problem found while comparing thus stops the merge before anything is written, and a failing
 * statement is rolled back together with those before it.
 */
#include "KeptTablesMerge.h"

#include <QtCore/QFileInfo>
#include <QtCore/QStringList>
#include <QtCore/QUuid>
#include <QtCore/QVariant>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

namespace {

// Only columns named here are carried over; a further column of the old table is left behind.
const QStringList kUserColumns{ QStringLiteral("Id"),         QStringLiteral("Name"),    QStringLiteral("Password"),
                                QStringLiteral("GroupNumber"), QStringLiteral("LogoffTime"), QStringLiteral("Comment"),
                                QStringLiteral("UserGrade") };
const QStringList kPeripheralColumns{ QStringLiteral("Id"), QStringLiteral("UserId"), QStringLiteral("FingerprintIdList"),
                                      QStringLiteral("Driver_1"), QStringLiteral("Driver_2") };

// The columns of a table in schema `schema` ("main" or "old"), as the
// database itself names them.
QStringList columnsOf(QSqlDatabase &db, const QString &schema, const QString &table)
{
    QStringList columns;
    // Both names are the merge's own constants, never outside text.
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA %1.table_info(%2)").arg(schema, table)))
        return columns;
    // Field 1 of a table_info row is the column name. A missing table gives no rows, so callers
    // see it as an empty list.
    while (q.next())
        columns.append(q.value(1).toString());
    return columns;
}

// `wanted` in its order, kept where both tables have the column.
QStringList shared(const QStringList &wanted, const QStringList &a, const QStringList &b)
{
    QStringList out;
    for (const QString &c : wanted) {
        // SQLite ignores case in column names, so the comparison does too; the result keeps the
        // spelling of `wanted`.
        if (a.contains(c, Qt::CaseInsensitive) && b.contains(c, Qt::CaseInsensitive))
            out.append(c);
    }
    return out;
}

// Owns one named Qt connection for the length of a merge. The random name keeps it apart from
// other connections in the process.
class Connection
{
public:
    explicit Connection(const QString &path)
        : m_name(QStringLiteral("keptTablesMerge-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        m_open = db.open();
    }
    ~Connection()
    {
        {
            // The inner scope ends this handle before removeDatabase, which expects that no handle
            // to the connection is left.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    bool isOpen() const { return m_open; }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
    bool m_open = false;
};

} // namespace

KeptTablesMerge::KeptTablesMerge(const QString &newDatabase, const QString &oldDatabase)
    : m_new(newDatabase), m_old(oldDatabase)
{
}

// Plans first, then executes. With neither flag set there is nothing to carry, and true comes back
// without opening a file.
bool KeptTablesMerge::run(bool retainRecord, bool retainRecipe)
{
    if (!retainRecord && !retainRecipe)
        return true;
    // SQLite creates a missing file on opening, so without this test a wrong path would pass as an
    // empty database.
    if (!QFileInfo::exists(m_new) || !QFileInfo::exists(m_old)) {
        m_error = QStringLiteral("a database to merge is missing");
        return false;
    }
    Connection connection(m_new);
    if (!connection.isOpen()) {
        m_error = QStringLiteral("cannot open %1").arg(m_new);
        return false;
    }
    // `db` and `q` are declared after `connection` and so are destroyed before it, as its
    // destructor needs.
    QSqlDatabase db = connection.db();
    QSqlQuery q(db);
    // Binding the path keeps a quote in a file name from breaking the statement.
    q.prepare(QStringLiteral("ATTACH DATABASE ? AS old"));
    q.addBindValue(m_old);
    if (!q.exec()) {
        m_error = q.lastError().text();
        return false;
    }
    QStringList statements;
    QString problem;
    if (retainRecord) {
        const QStringList users = shared(kUserColumns, columnsOf(db, QStringLiteral("main"), QStringLiteral("Users")),
                                         columnsOf(db, QStringLiteral("old"), QStringLiteral("Users")));
        if (!users.contains(QStringLiteral("Id")))
            problem = QStringLiteral("the Users tables share no Id column");
        const QString userList = users.join(QStringLiteral(", "));
        // The trigger must be gone before the copy, or it would append the row id to each copied
        // name: "Ann" in row 5 would become "Ann5". User 0 stays the new project's own: the DELETE
        // spares it and the INSERT skips it.
        statements << QStringLiteral("DROP TRIGGER IF EXISTS insert_user_name")
                   << QStringLiteral("DELETE FROM Users WHERE Id > 0")
                   << QStringLiteral("INSERT INTO Users (%1) SELECT %1 FROM old.Users WHERE Id <> 0").arg(userList);
        const QStringList peripheral = shared(kPeripheralColumns,
                                              columnsOf(db, QStringLiteral("main"), QStringLiteral("PeripheralUsers")),
                                              columnsOf(db, QStringLiteral("old"), QStringLiteral("PeripheralUsers")));
        // Peripheral users are optional: when the two tables share no Id, the new one stays
        // untouched.
        if (peripheral.contains(QStringLiteral("Id"))) {
            statements << QStringLiteral("DELETE FROM PeripheralUsers WHERE Id > 0")
                       << QStringLiteral("INSERT INTO PeripheralUsers (%1) SELECT %1 FROM old.PeripheralUsers WHERE Id <> 0")
                              .arg(peripheral.join(QStringLiteral(", ")));
        }
        // These two tables are replaced whole, with the old columns. If the old database lacks
        // one, its CREATE fails and the merge is rolled back.
        statements << QStringLiteral("DROP TABLE IF EXISTS main.Authorizations")
                   << QStringLiteral("CREATE TABLE main.Authorizations AS SELECT * FROM old.Authorizations")
                   << QStringLiteral("DROP TABLE IF EXISTS main.Groups")
                   << QStringLiteral("CREATE TABLE main.Groups AS SELECT * FROM old.Groups");
    }
    if (retainRecipe) {
        // The recipe store reads the new project's columns: the old rows must
        // have every one of them.
        const QStringList wanted = columnsOf(db, QStringLiteral("main"), QStringLiteral("DataRecords"));
        const QStringList old = columnsOf(db, QStringLiteral("old"), QStringLiteral("DataRecords"));
        // shared returns `wanted` unchanged only if no column is missing. For wanted A, B an old
        // table with A, B, C passes, while one with just A gives A and is refused.
        if (old.isEmpty() || shared(wanted, wanted, old) != wanted)
            problem = QStringLiteral("the old DataRecords table does not have the new one's columns");
        statements << QStringLiteral("DROP TABLE IF EXISTS main.DataRecords")
                   << QStringLiteral("CREATE TABLE main.DataRecords AS SELECT * FROM old.DataRecords");
    }
    // Runs last, so that the trigger is back for later inserts without touching the copied users.
    // The DROP is needed when only recipes are kept, as the trigger may then still exist.
    statements << QStringLiteral("DROP TRIGGER IF EXISTS insert_user_name")
               << QStringLiteral("CREATE TRIGGER insert_user_name AFTER INSERT ON Users BEGIN UPDATE Users SET Name = "
                                 "Name || new.rowid where rowid = new.rowid; END");

    // A problem from the planning short-circuits here, so no transaction is opened and the loop
    // does not run.
    bool ok = problem.isEmpty() && db.transaction();
    for (int i = 0; ok && i < statements.size(); ++i) {
        if (!q.exec(statements.at(i))) {
            problem = statements.at(i) + QStringLiteral(": ") + q.lastError().text();
            ok = false;
        }
    }
    if (ok && !db.commit()) {
        problem = db.lastError().text();
        ok = false;
    }
    if (!ok) {
        db.rollback();
        // If transaction() itself failed no problem text was set, and the connection's last error
        // is used instead.
        m_error = problem.isEmpty() ? db.lastError().text() : problem;
    }
    // SQLite cannot detach a database that is in use, so the query is finished first, and the
    // DETACH comes after the commit or rollback.
    q.finish();
    q.exec(QStringLiteral("DETACH DATABASE old"));
    return ok;
}
