/*
 * Reads a remote database record from its XML text and derives tag ids for the five settings that
 * may name a tag. An element's name selects a branch, which copies attributes into the caller's
 * record. The mode and text pairs left there are the input of resolveTagIds, so that call comes
 * after parsing. The database type and the server name have no value mode and are taken as they
 * stand.
 */
#include "shared_remoteDBData.h"

#include "ServerPropertyXml.h"

void RemoteDBServerProperty::resolveTagIds()
{
    const auto tagIdOf = ServerPropertyXml::tagIdOf;
    ipTagId = tagIdOf(ipValueMode, ipValue, ipTagId);
    portTagId = tagIdOf(portValueMode, portValue, portTagId);
    usernameTagId = tagIdOf(usernameValueMode, usernameValue, usernameTagId);
    passwordTagId = tagIdOf(passwordValueMode, passwordValue, passwordTagId);
    dbNameTagId = tagIdOf(dbNameValueMode, dbNameValue, dbNameTagId);
}

bool getDBServerPropertyFromXML(const QString &xml, RemoteDBServerProperty &r)
{
    using X = ServerPropertyXml;
    return X::read(xml, [&r](const QStringRef &element, const QXmlStreamAttributes &a) {
        if (element == QLatin1String("DBType")) {
            X::readInt(a, "DBTypeValue", &r.DBTypeValue);
        } else if (element == QLatin1String("Other")) {
            X::readInt(a, "connectOrderTagId", &r.connectOrderTagId);
            X::readInt(a, "statusTagId", &r.statusTagId);
            X::readInt(a, "errorTagId", &r.errorTagId);
            X::readInt(a, "connectMode", &r.connectMode);
            X::readInt(a, "synDatabased", &r.synDatabased);
            X::readInt(a, "connectOrder", &r.connectOrder);
            X::readText(a, "comment", &r.comment);
        } else if (element == QLatin1String("IP")) {
            X::readSetting(a, "ipValueMode", "ipValue", &r.ipValueMode, &r.ipValue);
        } else if (element == QLatin1String("Port")) {
            X::readSetting(a, "portValueMode", "portValue", &r.portValueMode, &r.portValue);
        } else if (element == QLatin1String("Username")) {
            X::readSetting(a, "usernameValueMode", "usernameValue", &r.usernameValueMode, &r.usernameValue);
        } else if (element == QLatin1String("Password")) {
            X::readSetting(a, "passwordValueMode", "passwordValue", &r.passwordValueMode, &r.passwordValue);
        } else if (element == QLatin1String("DatabasedName")) {
            // The element is spelled DatabasedName while its attributes begin with dbName.
            // Matching is by exact text, so stored projects depend on both spellings.
            X::readSetting(a, "dbNameValueMode", "dbNameValue", &r.dbNameValueMode, &r.dbNameValue);
        } else if (element == QLatin1String("ServerName")) {
            // The attribute ServerNameMode carries the name itself: it is read as text, not as a
            // value mode.
            X::readText(a, "ServerNameMode", &r.serverName);
        }
    });
}
