/*
 * Rebuilds the user tables in the project's SQLite database from the "users" object. The old
 * tables are dropped and created anew, then filled with authorizations, groups, users and
 * peripheral users, and the name trigger comes last. The "shortLayout" flag picks both the columns
 * of Users and the matching INSERT, so the two must change together. The first SQL error stops the
 * work, and its text travels back through the helpers to write().
 */
#include "UserTableWriter.h"

#include "LogConfigWriter.h"

#include <QDir>
#include <QJsonArray>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

namespace {

// Fingerprints and card readers of a user.
bool writePeripheralUsers(QSqlQuery &query, const QJsonObject &users, QString *error)
{
    for (const QJsonValue &v : users.value(QLatin1String("peripheral")).toArray()) {
        query.prepare(QStringLiteral("INSERT INTO PeripheralUsers (Id, UserId, FingerprintIdList, Driver_1, Driver_2) "
                                     "VALUES (?,?,?,?,?)"));
        // Ids are taken from the description, and a missing one reads as 0. Two records without an
        // id therefore collide on the primary key and the insert fails.
        query.addBindValue(v[QLatin1String("id")].toInt());
        query.addBindValue(v[QLatin1String("user")].toInt());
        query.addBindValue(v[QLatin1String("fingerprints")].toString());
        query.addBindValue(v[QLatin1String("driver1")].toString());
        query.addBindValue(v[QLatin1String("driver2")].toString());
        if (!query.exec())
            return (*error = query.lastError().text(), false);
    }
    return true;
}

// A user added at the panel gets its number behind its name; made after the
// project's own users, whose names stay as written.
bool writeNameTrigger(QSqlQuery &query, QString *error)
{
    // The rowid equals the id column, because that is an INTEGER PRIMARY KEY: a user "Op" inserted
    // as number 7 ends up as "Op7".
    if (!query.exec(QStringLiteral("DROP TRIGGER IF EXISTS insert_user_name"))
        || !query.exec(QStringLiteral("CREATE TRIGGER insert_user_name AFTER INSERT ON Users BEGIN UPDATE Users SET "
                                      "name = name || new.rowid WHERE rowid = new.rowid; END")))
        return (*error = query.lastError().text(), false);
    return true;
}

bool writeTables(QSqlDatabase &db, const QJsonObject &users, QString *error)
{
    // True creates Users with five columns, false with eight; a missing flag counts as false.
    const bool shortLayout = users.value(QLatin1String("shortLayout")).toBool();
    QSqlQuery query(db);
    const QString usersTable = shortLayout
        ? QStringLiteral("CREATE TABLE Users (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, password TEXT, "
                         "groupnumber INTEGER, logofftime INTEGER)")
        : QStringLiteral("CREATE TABLE Users (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, password TEXT, "
                         "groupnumber INTEGER, logofftime INTEGER, Comment TEXT, UserGrade INTEGER, "
                         "PasswdChangeable INTEGER)");
    // Dropping Users also removes the triggers attached to it, so the name trigger of an earlier
    // build cannot append numbers to the names inserted below.
    if (!query.exec(QStringLiteral("DROP TABLE IF EXISTS authorizations"))
        || !query.exec(QStringLiteral("DROP TABLE IF EXISTS groups")) || !query.exec(QStringLiteral("DROP TABLE IF EXISTS Users"))
        || !query.exec(QStringLiteral("DROP TABLE IF EXISTS PeripheralUsers"))
        || !query.exec(QStringLiteral("CREATE TABLE PeripheralUsers (Id INTEGER PRIMARY KEY, UserId INTEGER, "
                                      "FingerprintIdList TEXT, Driver_1 TEXT, Driver_2 TEXT)"))
        || !query.exec(QStringLiteral("CREATE TABLE authorizations (id INTEGER PRIMARY KEY, number INTEGER)"))
        || !query.exec(QStringLiteral("CREATE TABLE groups (id INTEGER PRIMARY KEY, authorizationsvalue INTEGER, "
                                      "displayname TEXT)"))
        || !query.exec(usersTable)) {
        *error = query.lastError().text();
        return false;
    }
    for (const QJsonValue &v : users.value(QLatin1String("authorizations")).toArray()) {
        query.prepare(QStringLiteral("INSERT INTO authorizations (id, number) VALUES (?,?)"));
        query.addBindValue(v[QLatin1String("id")].toInt());
        query.addBindValue(v[QLatin1String("number")].toInt());
        if (!query.exec())
            return (*error = query.lastError().text(), false);
    }
    for (const QJsonValue &v : users.value(QLatin1String("groups")).toArray()) {
        query.prepare(QStringLiteral("INSERT INTO groups (id, authorizationsvalue, displayname) VALUES (?,?,?)"));
        query.addBindValue(v[QLatin1String("id")].toInt());
        // Read as a double because toInt() returns 0 for a number beyond int range: rights of
        // 4294967295, all 32 bits set, arrive intact this way.
        query.addBindValue(qint64(v[QLatin1String("rights")].toDouble()));
        query.addBindValue(v[QLatin1String("name")].toString());
        if (!query.exec())
            return (*error = query.lastError().text(), false);
    }
    for (const QJsonValue &v : users.value(QLatin1String("list")).toArray()) {
        // The order of the placeholders is the order of the bindings below; the last three belong
        // to the long layout only.
        query.prepare(shortLayout ? QStringLiteral("INSERT INTO Users (id, name, password, groupnumber, logofftime) "
                                                   "VALUES (?,?,?,?,?)")
                                  : QStringLiteral("INSERT INTO Users (id, name, password, groupnumber, logofftime, "
                                                   "Comment, UserGrade, PasswdChangeable) VALUES (?,?,?,?,?,?,?,?)"));
        query.addBindValue(v[QLatin1String("id")].toInt());
        query.addBindValue(v[QLatin1String("name")].toString());
        query.addBindValue(v[QLatin1String("password")].toString());
        query.addBindValue(v[QLatin1String("group")].toInt());
        query.addBindValue(v[QLatin1String("logoff")].toInt());
        if (!shortLayout) {
            query.addBindValue(v[QLatin1String("comment")].toString());
            query.addBindValue(v[QLatin1String("grade")].toInt());
            // A user is allowed to change the password unless the description says false; the
            // column stores 1 or 0.
            query.addBindValue(v[QLatin1String("changeable")].toBool(true) ? 1 : 0);
        }
        if (!query.exec())
            return (*error = query.lastError().text(), false);
    }
    // The trigger must come after the user inserts, or it would rename the project's own users. It
    // is skipped when the peripheral users fail.
    return writePeripheralUsers(query, users, error) && writeNameTrigger(query, error);
}

} // namespace

bool UserTableWriter::write(const QJsonObject &description, const QString &projectFolder, ResourceBundle &,
                            QString *error)
{
    // Without a "users" key the existing tables stay untouched, while an empty object still
    // recreates them without rows.
    if (!description.contains(QLatin1String("users")))
        return true;
    // Qt keeps connections in a global registry by name; the UUID keeps this one from replacing
    // another that is in use.
    const QString name = QStringLiteral("UserTableWriter-") + QUuid::createUuid().toString();
    QString failure;
    bool ok = false;
    {
        // The block ends the life of the db handle before removeDatabase() runs, since Qt warns
        // about a connection still in use while a handle or query exists. The query in writeTables
        // is gone by then too.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QDir(projectFolder).filePath(QLatin1String(LogConfigWriter::DatabaseName)));
        ok = db.open() && writeTables(db, description.value(QLatin1String("users")).toObject(), &failure);
        // If opening failed, writeTables never ran and failure is still empty, so the reason comes
        // from the connection. The test has to precede close(), after which isOpen() is false in
        // every case.
        if (!db.isOpen())
            failure = db.lastError().text();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok || failWith(error, QStringLiteral("cannot write the users: %1").arg(failure));
}
