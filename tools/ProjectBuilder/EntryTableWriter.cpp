/*
 * Fills SQLite tables in the project folder and leaves the bundle alone. write first stores the
 * names of the text lists in "runtime.db", if at least one list has a name, then builds
 * "alarmtable.db" if the description has servo alarms. Each helper opens its own connection, runs
 * its statements in order while they succeed, and removes the connection before it returns. The
 * two databases are treated differently: the first is opened as it is, the second is deleted and
 * made anew.
 */
#include "EntryTableWriter.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {

bool writeTextListNames(const QJsonArray &lists, const QString &folder, QString *error)
{
    // Connection names are global to the process and adding one that exists replaces it, hence a
    // fresh name for each call.
    const QString connection = QStringLiteral("EntryTableWriter-") + QUuid::createUuid().toString();
    bool ok = true;
    {
        // The database and query objects live in this inner block, so they are gone before
        // removeDatabase below; Qt requires that no object still uses a connection being removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(QDir(folder).filePath(QStringLiteral("runtime.db")));
        QSqlQuery query(db);
        ok = db.open() && query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS TextList (Id INTEGER, Name TEXT)"));
        for (const QJsonValue &v : lists) {
            const QJsonObject o = v.toObject();
            // Lists without a name get no row. After a failure the rest is skipped too, so no
            // later statement replaces the query's error.
            if (!ok || !o.contains(QLatin1String("name")))
                continue;
            query.prepare(QStringLiteral("INSERT INTO TextList (Id, Name) VALUES (?, ?)"));
            query.addBindValue(o.value(QLatin1String("id")).toInt());
            query.addBindValue(o.value(QLatin1String("name")).toString());
            ok = query.exec();
        }
        if (!ok && error)
            *error = QStringLiteral("cannot write TextList: %1").arg(query.lastError().text());
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

// Creates all three tables even if a language is missing from the description; its table is then
// empty.
bool writeServoAlarms(const QJsonObject &alarms, const QString &folder, QString *error)
{
    const QString connection = QStringLiteral("EntryTableWriter-") + QUuid::createUuid().toString();
    const QPair<const char *, const char *> tables[] = { { "cn", "servoalarmtable" },
                                                          { "en", "servoalarmtable_en" },
                                                          { "tw", "servoalarmtable_tw" } };
    // The order must follow the table's columns from ErrorName on, because the values are inserted
    // by position.
    const char *const fields[] = { "name", "type", "reset", "range", "errorCode", "auxCode", "solution" };
    // The whole database is this description's: a rebuild starts it anew.
    const QString path = QDir(folder).filePath(QStringLiteral("alarmtable.db"));
    QFile::remove(path);
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        QSqlQuery query(db);
        ok = db.open();
        for (const auto &table : tables) {
            ok = ok
                && query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (Id INTEGER, Display TEXT, ErrorName TEXT, "
                                             "Type TEXT, Reset TEXT, Range TEXT, ErrorCode TEXT, AuxCode TEXT, "
                                             "Solution TEXT)")
                                  .arg(QLatin1String(table.second)));
            // Ids count from 1 in each table anew and follow the order of the list.
            int id = 0;
            for (const QJsonValue &v : alarms.value(QLatin1String(table.first)).toArray()) {
                if (!ok)
                    break;
                const QJsonObject o = v.toObject();
                // Nine placeholders: the id, the "code" that goes into Display, and the seven
                // fields. The table name is put in as text because SQL cannot bind identifiers.
                query.prepare(QStringLiteral("INSERT INTO %1 VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(QLatin1String(table.second)));
                query.addBindValue(++id);
                query.addBindValue(o.value(QLatin1String("code")).toString());
                for (const char *field : fields)
                    query.addBindValue(o.value(QLatin1String(field)).toString());
                ok = query.exec();
            }
        }
        if (!ok && error)
            *error = QStringLiteral("cannot write alarmtable.db: %1").arg(query.lastError().text());
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

} // namespace

bool EntryTableWriter::write(const QJsonObject &description, const QString &projectFolder, ResourceBundle &,
                             QString *error)
{
    const QJsonArray lists = description.value(QLatin1String("project")).toObject().value(QLatin1String("textLists")).toArray();
    bool named = false;
    // One named list is enough; with none, "runtime.db" is not opened at all.
    for (const QJsonValue &v : lists)
        named = named || v.toObject().contains(QLatin1String("name"));
    if (named && !writeTextListNames(lists, projectFolder, error))
        return false;
    // Presence alone counts: an empty object still replaces "alarmtable.db" with three empty
    // tables.
    if (description.contains(QLatin1String("servoAlarms"))
        && !writeServoAlarms(description.value(QLatin1String("servoAlarms")).toObject(), projectFolder, error))
        return false;
    return true;
}
