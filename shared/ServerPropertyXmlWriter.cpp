/*
 * Writes the MQTT, remote database and mail server records as XML text. Each toXml() opens a
 * RecordXml with the root name of its record, adds one empty element per group of settings and
 * returns the text from finish(). The data sits in attributes alone, the form ServerPropertyXml
 * hands to its visitors. Element and attribute names are part of the stored format and are matched
 * by their exact spelling, so a change here needs the same change in the reader.
 */
#include "ServerPropertyXmlWriter.h"

#include "shared_MQTTData.h"
#include "shared_remoteDBData.h"
#include "shared_smtp.h"

#include <QXmlStreamWriter>

#include <initializer_list>
#include <utility>

namespace {

using Attribute = std::pair<const char *, QString>;

// Builds a single document: the constructor opens the root, element() adds children and finish()
// closes it. finish() comes last and is called once per object.
class RecordXml
{
public:
    explicit RecordXml(const char *root)
        : m_xml(&m_text)
    {
        // Switched on before the first write, so that the whole document is indented.
        m_xml.setAutoFormatting(true);
        m_xml.writeStartDocument();
        m_xml.writeStartElement(QLatin1String(root));
    }

    void element(const char *name, std::initializer_list<Attribute> attributes)
    {
        // The attributes must follow at once, because the writer accepts them only until something
        // else is written. It escapes characters such as & and quotes, so callers pass values as
        // they stand.
        m_xml.writeEmptyElement(QLatin1String(name));
        for (const Attribute &a : attributes)
            m_xml.writeAttribute(QLatin1String(a.first), a.second);
    }

    QString finish()
    {
        // Closes the root element. Before this the text is not well-formed XML.
        m_xml.writeEndElement();
        m_xml.writeEndDocument();
        return m_text;
    }

private:
    // Declared before m_xml, which writes into it through a pointer: it must be constructed first
    // and destroyed last.
    QString m_text;
    QXmlStreamWriter m_xml;
};

// Plain decimal text whatever the locale, so -1 becomes "-1" and ServerPropertyXml::toInt() reads
// the same number back.
Attribute number(const char *name, int value)
{
    return { name, QString::number(value) };
}

} // namespace

QString ServerPropertyXmlWriter::toXml(const MQTTServerProperty &r)
{
    RecordXml xml("MQTTServerProperty");
    xml.element("Start", { number("startMarkTagId", r.startMarkTagId), number("startMark", r.startMark) });
    xml.element("Verify", { number("verifyTagId", r.verifyTagId), number("verifyMark", r.verifyMark) });
    // Mode and value go out together, even when the value is empty, because readSetting() ignores
    // an element that lacks either one.
    xml.element("IP", { number("ipValueMode", r.ipValueMode), { "ipValue", r.ipValue } });
    xml.element("Port", { number("portValueMode", r.portValueMode), { "portValue", r.portValue } });
    xml.element("Registration", { number("registrationValueMode", r.registrationValueMode),
                                  { "registrationValue", r.registrationValue } });
    xml.element("Username", { number("usernameValueMode", r.usernameValueMode), { "usernameValue", r.usernameValue } });
    // The password goes in as the record holds it, so the returned text must not be logged.
    xml.element("Password", { number("passwordValueMode", r.passwordValueMode), { "passwordValue", r.passwordValue } });
    // The certificate elements pair a check number with names and have no value mode, so tagIdOf()
    // does not apply to them.
    xml.element("ServerCert", { number("serverCACheck", r.serverCACheck), { "serverCAName", r.serverCAName } });
    xml.element("ClientCert", { number("clientCACheck", r.clientCACheck), { "clientCertName", r.clientCertName },
                                { "clientKeyName", r.clientKeyName } });
    xml.element("Other", { number("statusTagId", r.statusTagId), number("errorTagId", r.errorTagId),
                           number("heartCycle", r.heartCycle), number("autoConnect", r.autoConnect),
                           number("idleTime", r.idleTime), { "comment", r.comment } });
    return xml.finish();
}

QString ServerPropertyXmlWriter::toXml(const RemoteDBServerProperty &r)
{
    RecordXml xml("RemoteDBServerProperty");
    xml.element("DBType", { number("DBTypeValue", r.DBTypeValue) });
    xml.element("IP", { number("ipValueMode", r.ipValueMode), { "ipValue", r.ipValue } });
    xml.element("Port", { number("portValueMode", r.portValueMode), { "portValue", r.portValue } });
    xml.element("Username", { number("usernameValueMode", r.usernameValueMode), { "usernameValue", r.usernameValue } });
    xml.element("Password", { number("passwordValueMode", r.passwordValueMode), { "passwordValue", r.passwordValue } });
    // "DatabasedName", like "synDatabased" below, is the spelling of the format and must stay.
    xml.element("DatabasedName", { number("dbNameValueMode", r.dbNameValueMode), { "dbNameValue", r.dbNameValue } });
    // Despite its name, this attribute carries the server name text, not a mode number.
    xml.element("ServerName", { { "ServerNameMode", r.serverName } });
    xml.element("Other", { number("connectOrderTagId", r.connectOrderTagId), number("statusTagId", r.statusTagId),
                           number("errorTagId", r.errorTagId), number("connectMode", r.connectMode),
                           number("synDatabased", r.synDatabased), number("connectOrder", r.connectOrder),
                           { "comment", r.comment } });
    return xml.finish();
}

QString ServerPropertyXmlWriter::toXml(const SMTPServerProperty &r)
{
    RecordXml xml("SMTPServerProperty");
    xml.element("Server", { number("serverValueMode", r.serverValueMode), { "serverValue", r.serverValue } });
    // The port is a number in this record but text in the other two. A portValue of 25 is written
    // as "25", so the attribute looks alike in all three.
    xml.element("Port", { number("portValueMode", r.portValueMode), number("portValue", r.portValue) });
    xml.element("LoginName", { number("loginNameValueMode", r.loginNameValueMode),
                               { "loginNameValue", r.loginNameValue } });
    xml.element("LoginPassword", { number("loginPasswordValueMode", r.loginPasswordValueMode),
                                   { "loginPasswordValue", r.loginPasswordValue } });
    xml.element("SenderName", { number("senderNameValueMode", r.senderNameValueMode),
                                { "senderNameValue", r.senderNameValue } });
    xml.element("SenderEmail", { number("senderEmailValueMode", r.senderEmailValueMode),
                                 { "senderEmailValue", r.senderEmailValue } });
    xml.element("Other", { number("connectMode", r.connectMode), number("authentication", r.authentication),
                           number("errorTagId", r.errorTagId), { "comment", r.comment } });
    return xml.finish();
}
