/*
 * Stores the remote database section of a description in the project database: connection settings
 * as one XML row, then the write and read tasks with their entries. The write method hands a
 * callback to RemoteLinkTables::inProjectDatabase, and writeTables works on the connection passed
 * to it: tables first, then the settings row, then writeTasks. Each step returns false at the
 * first failure, and the message ends up in one wrapped error.
 */
#include "RemoteDBTableWriter.h"

#include "JsonValues.h"
#include "RemoteLinkTables.h"
#include "ServerPropertyXmlWriter.h"
#include "shared_remoteDBData.h"

#include <QJsonArray>

namespace remotedbtables {

using JsonValues::intOf;
using JsonValues::textOf;
using RemoteLinkTables::run;

const char *const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS writeRemoteDBList(Id INTEGER, Name TEXT, Mode INTEGER, Cycle INTEGER)",
    "CREATE TABLE IF NOT EXISTS writeRemoteDBEntry(Id INTEGER, ParentId INTEGER, Name TEXT, TagId INTEGER)",
    "CREATE TABLE IF NOT EXISTS readRemoteDBList(Id INTEGER, Name TEXT, Mode INTEGER, Cycle INTEGER, Statement TEXT)",
    "CREATE TABLE IF NOT EXISTS readRemoteDBEntry(Id INTEGER, ParentId INTEGER, TagId INTEGER)",
};

// Entries point to their task through ParentId, while their own ids run on across tasks: two write
// tasks with two entries and one entry get 1, 2 and 3.
bool writeTasks(QSqlDatabase &db, const TagIdResolver &resolver, const QJsonObject &remote, QString *error)
{
    int nextEntry = 1;
    for (const QJsonValue &value : remote.value(QLatin1String("write")).toArray()) {
        const QJsonObject task = value.toObject();
        const int id = intOf(task, "id");
        if (!run(db, QStringLiteral("INSERT INTO writeRemoteDBList(Id,Name,Mode,Cycle) VALUES(?,?,?,?)"),
                 { id, textOf(task, "table"), intOf(task, "mode"), intOf(task, "cycle") }, error))
            return false;
        for (const QJsonValue &e : task.value(QLatin1String("entries")).toArray()) {
            const QJsonObject entry = e.toObject();
            int tagId = 0;
            // tagOf must come first: the insert uses the tagId it sets, and when it fails no entry
            // number is consumed.
            if (!RemoteLinkTables::tagOf(resolver, entry, "tag", &tagId, error)
                || !run(db, QStringLiteral("INSERT INTO writeRemoteDBEntry(Id,ParentId,Name,TagId) VALUES(?,?,?,?)"),
                        { nextEntry++, id, textOf(entry, "column"), tagId }, error))
                return false;
        }
    }
    // Read entries live in their own table, so their numbering starts again at 1.
    nextEntry = 1;
    for (const QJsonValue &value : remote.value(QLatin1String("read")).toArray()) {
        const QJsonObject task = value.toObject();
        const int id = intOf(task, "id");
        // A read task without "name" is labelled by its id, such as read4 for id 4.
        const QString name = task.contains(QLatin1String("name")) ? textOf(task, "name") : QStringLiteral("read%1").arg(id);
        if (!run(db, QStringLiteral("INSERT INTO readRemoteDBList(Id,Name,Mode,Cycle,Statement) VALUES(?,?,?,?,?)"),
                 { id, name, intOf(task, "mode"), intOf(task, "cycle"), textOf(task, "statement") }, error))
            return false;
        for (const QJsonValue &tag : task.value(QLatin1String("tags")).toArray()) {
            int tagId = 0;
            // The list holds bare tags, while tagOf looks one up by key, so each is wrapped in a
            // small object first.
            if (!RemoteLinkTables::tagOf(resolver, QJsonObject{ { "tag", tag } }, "tag", &tagId, error)
                || !run(db, QStringLiteral("INSERT INTO readRemoteDBEntry(Id,ParentId,TagId) VALUES(?,?,?)"),
                        { nextEntry++, id, tagId }, error))
                return false;
        }
    }
    return true;
}

bool writeTables(QSqlDatabase &db, const QJsonObject &description, QString *error)
{
    for (const char *statement : kSchema) {
        if (!run(db, QLatin1String(statement), {}, error))
            return false;
    }
    const TagIdResolver resolver(description);
    const QJsonObject remote = description.value(QLatin1String("remoteDB")).toObject();
    QString xml;
    const auto toXml = [](const RemoteDBServerProperty &record) { return ServerPropertyXmlWriter::toXml(record); };
    // The settings share writeRemoteDBList with the write tasks: the row with id -1 carries the
    // XML in its Name column, so a task must not use -1 as its id. recordXml has to run first,
    // because it fills the xml that the insert binds.
    return RemoteLinkTables::recordXml<RemoteDBServerProperty>(resolver, remote, QStringLiteral("RemoteDBServerProperty"),
                                                                getDBServerPropertyFromXML, toXml, &xml, error)
           && run(db, QStringLiteral("INSERT INTO writeRemoteDBList(Id,Name,Mode,Cycle) VALUES(-1,?,0,0)"), { xml }, error)
           && writeTasks(db, resolver, remote, error);
}

} // namespace remotedbtables

bool RemoteDBTableWriter::write(const QJsonObject &description, const QString &projectFolder, ResourceBundle &,
                                QString *error)
{
    if (!description.contains(QLatin1String("remoteDB")))
        return true;
    QString failure;
    const bool ok = RemoteLinkTables::inProjectDatabase(
        projectFolder,
        [&description](QSqlDatabase &db, QString *e) { return remotedbtables::writeTables(db, description, e); },
        &failure);
    return ok || failWith(error, QStringLiteral("cannot write the remote database tables: %1").arg(failure));
}
