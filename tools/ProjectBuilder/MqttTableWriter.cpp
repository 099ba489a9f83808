#include "MqttTableWriter.h"

#include "JsonValues.h"
#include "LogConfigWriter.h"
#include "ServerPropertyXmlWriter.h"
#include "TagIdResolver.h"
#include "shared_MQTTData.h"

#include <QDir>
#include <QJsonArray>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QXmlStreamWriter>

using JsonValues::intOf;
using JsonValues::textOf;

namespace mqtttables {

const char *const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS PublishList(Id INTEGER, Name TEXT, topic TEXT, Mode INTEGER, Cycle INTEGER, "
    "Retain INTEGER, Qos INTEGER)",
    "CREATE TABLE IF NOT EXISTS PublishEntry(Id INTEGER, ParentId INTEGER, Name TEXT, TagId INTEGER)",
    "CREATE TABLE IF NOT EXISTS SubscribeList(Id INTEGER, Name TEXT, topic TEXT, Qos INTEGER)",
    "CREATE TABLE IF NOT EXISTS SubscribeEntry(Id INTEGER, ParentId INTEGER, Name TEXT, TagId INTEGER)",
};

// An attribute's text: a tag name where one is allowed becomes its id.
bool attributeText(const TagIdResolver &resolver, const QJsonObject &element, const QString &name,
                   const QJsonValue &value, QString *text, QString *error)
{
    const QString valueMode = name.endsWith(QLatin1String("Value"))
                                  ? name + QStringLiteral("Mode") : QString();
    const bool namesTag = name.endsWith(QLatin1String("TagId"))
                          || (!valueMode.isEmpty() && element.value(valueMode).toInt() == 2);
    if (value.isString() && namesTag) {
        bool number = false;
        value.toString().toInt(&number);
        if (!number) {
            int id = 0;
            if (!resolver.resolve(value, "MQTT setting", &id, error))
                return false;
            *text = QString::number(id);
            return true;
        }
    }
    *text = JsonValues::toVariant(value).toString();
    return true;
}

// The broker settings: the defaults with the description's attributes over them.
bool serverXmlOf(const TagIdResolver &resolver, const QJsonObject &mqtt, QString *xml, QString *error)
{
    if (mqtt.contains(QLatin1String("serverXml"))) {
        *xml = textOf(mqtt, "serverXml");
        return true;
    }
    QString given;
    QXmlStreamWriter out(&given);
    out.writeStartElement(QStringLiteral("MQTTServerProperty"));
    const QJsonObject server = mqtt.value(QLatin1String("server")).toObject();
    for (auto element = server.begin(); element != server.end(); ++element) {
        out.writeEmptyElement(element.key());
        const QJsonObject attributes = element.value().toObject();
        for (auto a = attributes.begin(); a != attributes.end(); ++a) {
            QString text;
            if (!attributeText(resolver, attributes, a.key(), a.value(), &text, error))
                return false;
            out.writeAttribute(a.key(), text);
        }
    }
    out.writeEndElement();
    MQTTServerProperty record;
    if (!getServerPropertyFromXML(given, record)) {
        *error = QStringLiteral("the MQTT server settings do not read back");
        return false;
    }
    *xml = ServerPropertyXmlWriter::toXml(record);
    return true;
}

bool run(QSqlDatabase &db, const QString &statement, const QVariantList &values, QString *error)
{
    QSqlQuery query(db);
    query.prepare(statement);
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        *error = query.lastError().text();
        return false;
    }
    return true;
}

bool tagOf(const TagIdResolver &resolver, const QJsonObject &entry, int *tagId, QString *error)
{
    const QJsonValue tag = entry.value(QLatin1String("tag"));
    if (tag.isDouble()) {
        *tagId = tag.toInt();
        return true;
    }
    return resolver.resolve(tag, "MQTT entry tag", tagId, error);
}

bool writeEntries(QSqlDatabase &db, const TagIdResolver &resolver, const char *table, int parentId,
                  const QJsonArray &entries, int *nextId, QString *error)
{
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        int tagId = 0;
        if (!tagOf(resolver, entry, &tagId, error))
            return false;
        const int id = entry.contains(QLatin1String("id")) ? intOf(entry, "id") : (*nextId)++;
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
    if (!serverXmlOf(resolver, mqtt, &xml, error)
        || !run(db, QStringLiteral("INSERT INTO PublishList(Id,Name,topic,Mode,Cycle,Retain,Qos) VALUES(-1,?,?,0,0,0,0)"),
                { QStringLiteral("server"), xml }, error))
        return false;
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
    const QString name = QStringLiteral("MqttTableWriter-") + QUuid::createUuid().toString();
    QString failure;
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QDir(projectFolder).filePath(QLatin1String(LogConfigWriter::DatabaseName)));
        ok = db.open() && db.transaction() && mqtttables::writeTables(db, description, &failure) && db.commit();
        if (!db.isOpen())
            failure = db.lastError().text();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok || failWith(error, QStringLiteral("cannot write the MQTT tables: %1").arg(failure));
}
