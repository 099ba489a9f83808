/*
 * Creates the MQTT tables in the project database and fills them from the "mqtt" part of a
 * description. The broker settings go in first as a special row, then the publish groups and the
 * subscribe groups, each group row followed by its entries. Entries point to their group through
 * ParentId, and tag names are turned into ids on the way. The first failing statement or unknown
 * tag ends the work, and its message travels back to the write method, which adds the context.
 */
#include "MqttTableWriter.h"

#include "JsonValues.h"
#include "RemoteLinkTables.h"
#include "ServerPropertyXmlWriter.h"
#include "TagIdResolver.h"
#include "shared_MQTTData.h"

#include <QJsonArray>
#include <QSqlError>
#include <QSqlQuery>

using JsonValues::intOf;
using JsonValues::textOf;

namespace mqtttables {

// IF NOT EXISTS lets the statements run on a database that already holds these tables. The INSERT
// statements below name these columns, so a change here must be made there too.
const char *const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS PublishList(Id INTEGER, Name TEXT, topic TEXT, Mode INTEGER, Cycle INTEGER, "
    "Retain INTEGER, Qos INTEGER)",
    "CREATE TABLE IF NOT EXISTS PublishEntry(Id INTEGER, ParentId INTEGER, Name TEXT, TagId INTEGER)",
    "CREATE TABLE IF NOT EXISTS SubscribeList(Id INTEGER, Name TEXT, topic TEXT, Qos INTEGER)",
    "CREATE TABLE IF NOT EXISTS SubscribeEntry(Id INTEGER, ParentId INTEGER, Name TEXT, TagId INTEGER)",
};

using RemoteLinkTables::run;

// Inserts the entries of one group. nextId belongs to the caller and carries on from one group to
// the next.
bool writeEntries(QSqlDatabase &db, const TagIdResolver &resolver, const char *table, int parentId,
                  const QJsonArray &entries, int *nextId, QString *error)
{
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        int tagId = 0;
        // The tag is resolved before the insert, so an entry whose tag fails leaves no row.
        if (!RemoteLinkTables::tagOf(resolver, entry, "tag", &tagId, error))
            return false;
        // Only entries without an "id" use up the counter: with no id, id 7 and no id again,
        // starting at 1, the rows get 1, 7 and 2.
        const int id = entry.contains(QLatin1String("id")) ? intOf(entry, "id") : (*nextId)++;
        // SQL cannot bind a table name as a parameter, so it is put into the text; the callers
        // pass fixed names only. The values themselves are bound.
        if (!run(db, QStringLiteral("INSERT INTO %1(Id,ParentId,Name,TagId) VALUES(?,?,?,?)").arg(QLatin1String(table)),
                 { id, parentId, textOf(entry, "name"), tagId }, error))
            return false;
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
    const QJsonObject mqtt = description.value(QLatin1String("mqtt")).toObject();
    QString xml;
    const auto toXml = [](const MQTTServerProperty &record) { return ServerPropertyXmlWriter::toXml(record); };
    // The settings share PublishList with the real groups and are told apart by Id -1, so a group
    // must not use that id. The row is written even when no group follows.
    if (!RemoteLinkTables::recordXml<MQTTServerProperty>(resolver, mqtt, QStringLiteral("MQTTServerProperty"),
                                                          getServerPropertyFromXML, toXml, &xml, error)
        || !run(db, QStringLiteral("INSERT INTO PublishList(Id,Name,topic,Mode,Cycle,Retain,Qos) VALUES(-1,?,?,0,0,0,0)"),
                { QStringLiteral("server"), xml }, error))
        return false;
    // One counter runs through the publish groups: two groups of two entries without ids get 1, 2
    // and then 3, 4, which keeps the numbers distinct across the table.
    int nextEntry = 1;
    for (const QJsonValue &value : mqtt.value(QLatin1String("publish")).toArray()) {
        const QJsonObject group = value.toObject();
        const int id = intOf(group, "id");
        if (!run(db, QStringLiteral("INSERT INTO PublishList(Id,Name,topic,Mode,Cycle,Retain,Qos) VALUES(?,?,?,?,?,?,?)"),
                 { id, textOf(group, "name"), textOf(group, "topic"), intOf(group, "mode"), intOf(group, "cycle"),
                   intOf(group, "retain"), intOf(group, "qos") },
                 error)
            || !writeEntries(db, resolver, "PublishEntry", id, group.value(QLatin1String("entries")).toArray(),
                             &nextEntry, error))
            return false;
    }
    // SubscribeEntry is a table of its own, so its numbering starts again at 1.
    nextEntry = 1;
    for (const QJsonValue &value : mqtt.value(QLatin1String("subscribe")).toArray()) {
        const QJsonObject group = value.toObject();
        const int id = intOf(group, "id");
        if (!run(db, QStringLiteral("INSERT INTO SubscribeList(Id,Name,topic,Qos) VALUES(?,?,?,?)"),
                 { id, textOf(group, "name"), textOf(group, "topic"), intOf(group, "qos") }, error)
            || !writeEntries(db, resolver, "SubscribeEntry", id, group.value(QLatin1String("entries")).toArray(),
                             &nextEntry, error))
            return false;
    }
    return true;
}

} // namespace mqtttables

bool MqttTableWriter::write(const QJsonObject &description, const QString &projectFolder, ResourceBundle &,
                            QString *error)
{
    if (!description.contains(QLatin1String("mqtt")))
        return true;
    QString failure;
    const bool ok = RemoteLinkTables::inProjectDatabase(
        projectFolder, [&description](QSqlDatabase &db, QString *e) { return mqtttables::writeTables(db, description, e); },
        &failure);
    // failWith returns false, so the expression gives the result and sets the message only on
    // failure.
    return ok || failWith(error, QStringLiteral("cannot write the MQTT tables: %1").arg(failure));
}
