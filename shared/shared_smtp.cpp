/*
 * Reads a mail server record from its XML text and derives the tag ids of the settings that may
 * name a tag. Parsing fills modes and values, and resolveTagIds, called afterwards, works from
 * those. The port differs from the other settings: it is held as an int, so both functions treat
 * it on a path of its own.
 */
#include "shared_smtp.h"

#include "ServerPropertyXml.h"

void SMTPServerProperty::resolveTagIds()
{
    const auto tagIdOf = ServerPropertyXml::tagIdOf;
    serverTagId = tagIdOf(serverValueMode, serverValue, serverTagId);
    // No text to convert here: in tag mode a portValue of 42 is itself the tag id, so portTagId
    // becomes 42. In another mode portTagId keeps what it had, -1 unless it was set before.
    if (portValueMode == ServerPropertyXml::kTagValueMode)
        portTagId = portValue;
    loginNameTagId = tagIdOf(loginNameValueMode, loginNameValue, loginNameTagId);
    loginPasswordTagId = tagIdOf(loginPasswordValueMode, loginPasswordValue, loginPasswordTagId);
    senderNameTagId = tagIdOf(senderNameValueMode, senderNameValue, senderNameTagId);
    senderEmailTagId = tagIdOf(senderEmailValueMode, senderEmailValue, senderEmailTagId);
}

bool getSMTPServerPropertyFromXML(const QString &xml, SMTPServerProperty &r)
{
    using X = ServerPropertyXml;
    return X::read(xml, [&r](const QStringRef &element, const QXmlStreamAttributes &a) {
        if (element == QLatin1String("Port")) {
            // The port is a number here: its text converts (not a number: 0).
            if (a.hasAttribute(QLatin1String("portValue")) && a.hasAttribute(QLatin1String("portValueMode"))) {
                // readSetting delivers text, so the port passes through a local string. Without
                // the check for both attributes, a missing portValue would leave this string
                // empty, and the 0 converted from it would replace the port already held, such as
                // the default 25.
                QString port;
                X::readSetting(a, "portValueMode", "portValue", &r.portValueMode, &port);
                r.portValue = X::toInt(port);
            }
        } else if (element == QLatin1String("Other")) {
            X::readInt(a, "connectMode", &r.connectMode);
            X::readInt(a, "authentication", &r.authentication);
            X::readInt(a, "errorTagId", &r.errorTagId);
            X::readText(a, "comment", &r.comment);
        } else if (element == QLatin1String("Server")) {
            X::readSetting(a, "serverValueMode", "serverValue", &r.serverValueMode, &r.serverValue);
        } else if (element == QLatin1String("LoginName")) {
            X::readSetting(a, "loginNameValueMode", "loginNameValue", &r.loginNameValueMode, &r.loginNameValue);
        } else if (element == QLatin1String("LoginPassword")) {
            X::readSetting(a, "loginPasswordValueMode", "loginPasswordValue", &r.loginPasswordValueMode,
                           &r.loginPasswordValue);
        } else if (element == QLatin1String("SenderName")) {
            X::readSetting(a, "senderNameValueMode", "senderNameValue", &r.senderNameValueMode, &r.senderNameValue);
        } else if (element == QLatin1String("SenderEmail")) {
            X::readSetting(a, "senderEmailValueMode", "senderEmailValue", &r.senderEmailValueMode,
                           &r.senderEmailValue);
        }
    });
}
