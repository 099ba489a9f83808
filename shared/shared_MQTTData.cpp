/*
 * Turns the stored XML text of a broker record into fields and, for settings that name a tag, into
 * tag ids. The parser hands a lambda to the shared reader, and the name of the element it receives
 * picks the fields to fill. For the five settings with a value mode, parsing writes only mode and
 * text, so resolveTagIds has to run after it, and again when a mode or text changes.
 */
#include "shared_MQTTData.h"

#include "ServerPropertyXml.h"

void MQTTServerProperty::resolveTagIds()
{
    const auto tagIdOf = ServerPropertyXml::tagIdOf;
    // With ipValueMode 2 and ipValue "105" the tag id is 105. The present id goes in as the third
    // argument.
    ipTagId = tagIdOf(ipValueMode, ipValue, ipTagId);
    portTagId = tagIdOf(portValueMode, portValue, portTagId);
    registrationTagId = tagIdOf(registrationValueMode, registrationValue, registrationTagId);
    usernameTagId = tagIdOf(usernameValueMode, usernameValue, usernameTagId);
    passwordTagId = tagIdOf(passwordValueMode, passwordValue, passwordTagId);
}

bool getServerPropertyFromXML(const QString &xml, MQTTServerProperty &r)
{
    using X = ServerPropertyXml;
    // The lambda writes straight into the caller's record; there is no temporary copy to swap in
    // at the end. An element name without a branch here changes nothing, and the comparison is
    // case-sensitive.
    return X::read(xml, [&r](const QStringRef &element, const QXmlStreamAttributes &a) {
        if (element == QLatin1String("Start")) {
            X::readInt(a, "startMarkTagId", &r.startMarkTagId);
            X::readInt(a, "startMark", &r.startMark);
        } else if (element == QLatin1String("Verify")) {
            X::readInt(a, "verifyTagId", &r.verifyTagId);
            X::readInt(a, "verifyMark", &r.verifyMark);
        } else if (element == QLatin1String("Other")) {
            X::readInt(a, "statusTagId", &r.statusTagId);
            X::readInt(a, "errorTagId", &r.errorTagId);
            X::readInt(a, "heartCycle", &r.heartCycle);
            X::readInt(a, "autoConnect", &r.autoConnect);
            X::readInt(a, "idleTime", &r.idleTime);
            X::readText(a, "comment", &r.comment);
        } else if (element == QLatin1String("IP")) {
            // Mode and text are read as a pair, because the same text is an address in one mode
            // and a tag id in the other.
            X::readSetting(a, "ipValueMode", "ipValue", &r.ipValueMode, &r.ipValue);
        } else if (element == QLatin1String("Port")) {
            X::readSetting(a, "portValueMode", "portValue", &r.portValueMode, &r.portValue);
        } else if (element == QLatin1String("Registration")) {
            X::readSetting(a, "registrationValueMode", "registrationValue", &r.registrationValueMode,
                           &r.registrationValue);
        } else if (element == QLatin1String("Username")) {
            X::readSetting(a, "usernameValueMode", "usernameValue", &r.usernameValueMode, &r.usernameValue);
        } else if (element == QLatin1String("Password")) {
            X::readSetting(a, "passwordValueMode", "passwordValue", &r.passwordValueMode, &r.passwordValue);
        } else if (element == QLatin1String("ServerCert")) {
            X::readInt(a, "serverCACheck", &r.serverCACheck);
            X::readText(a, "serverCAName", &r.serverCAName);
        } else if (element == QLatin1String("ClientCert")) {
            X::readInt(a, "clientCACheck", &r.clientCACheck);
            X::readText(a, "clientCertName", &r.clientCertName);
            X::readText(a, "clientKeyName", &r.clientKeyName);
        }
    });
}
