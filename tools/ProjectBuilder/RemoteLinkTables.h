#ifndef REMOTELINKTABLES_H
#define REMOTELINKTABLES_H

#include "TagIdResolver.h"

#include <QJsonObject>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <functional>

// What the writers of the remote links (MQTT, remote database, mail) share:
// the settings record's XML from the description, bound statements and
// tag references.
namespace RemoteLinkTables {

// The description's settings as XML elements under `root`: every key of
// `server` is an element, its object's keys its attributes. An attribute
// ending in "TagId", and the value of a setting in value mode 2, may name a
// tag of the description.
bool givenXml(const TagIdResolver &resolver, const QJsonObject &server, const QString &root, QString *xml,
              QString *error);

// The record's XML: its defaults with the description's `server` over them,
// read back and written by `write` (ServerPropertyXmlWriter::toXml).
// `section` may hold "serverXml" instead, stored as it stands.
template <typename Record, typename Parse, typename Write>
bool recordXml(const TagIdResolver &resolver, const QJsonObject &section, const QString &root, Parse parse,
               Write write, QString *xml, QString *error)
{
    if (section.contains(QLatin1String("serverXml"))) {
        *xml = section.value(QLatin1String("serverXml")).toString();
        return true;
    }
    QString given;
    if (!givenXml(resolver, section.value(QLatin1String("server")).toObject(), root, &given, error))
        return false;
    Record record;
    if (!parse(given, record)) {
        *error = QStringLiteral("the %1 settings do not read back").arg(root);
        return false;
    }
    *xml = write(record);
    return true;
}

// Runs `statement` with `values` bound in order.
bool run(QSqlDatabase &db, const QString &statement, const QVariantList &values, QString *error);
// The tag of `object`'s `key`: an id, or a name of the description's tags.
bool tagOf(const TagIdResolver &resolver, const QJsonObject &object, const char *key, int *tagId, QString *error);
// Opens the project's runtime.db and runs `write` in one transaction.
bool inProjectDatabase(const QString &projectFolder, const std::function<bool(QSqlDatabase &, QString *)> &write,
                       QString *error);

} // namespace RemoteLinkTables

#endif
