/*
 * Puts the mail settings and the mail texts of a description into one resource stream. The
 * settings become XML first, with tag names resolved against the whole description, and the mails
 * follow in their listed order. The bundle receives the bytes only once the XML has succeeded.
 */
#include "MailFileWriter.h"

#include "JsonValues.h"
#include "RemoteLinkTables.h"
#include "ResourceBundle.h"
#include "ServerPropertyXmlWriter.h"
#include "StreamVersion.h"
#include "shared_smtp.h"

#include <QDataStream>
#include <QJsonArray>

bool MailFileWriter::write(const QJsonObject &description, const QString &, ResourceBundle &bundle, QString *error)
{
    if (!description.contains(QLatin1String("mail")))
        return true;
    const QJsonObject mail = description.value(QLatin1String("mail")).toObject();
    QString xml;
    QString failure;
    const auto toXml = [](const SMTPServerProperty &record) { return ServerPropertyXmlWriter::toXml(record); };
    // The resolver takes the whole description, not just "mail", because the tags that the
    // settings may name are listed outside it.
    if (!RemoteLinkTables::recordXml<SMTPServerProperty>(TagIdResolver(description), mail,
                                                          QStringLiteral("SMTPServerProperty"),
                                                          getSMTPServerPropertyFromXML, toXml, &xml, &failure))
        return failWith(error, QStringLiteral("cannot write the mail settings: %1").arg(failure));
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    setProjectStreamVersion(out);
    out << xml;
    // No count is written before the mails, so a reader has to go on until the data ends. The
    // field order id, subject, recipients, body is the format itself.
    for (const QJsonValue &value : mail.value(QLatin1String("mails")).toArray()) {
        const QJsonObject m = value.toObject();
        out << qint32(JsonValues::intOf(m, "id")) << JsonValues::textOf(m, "subject")
            << JsonValues::textOf(m, "recipients") << JsonValues::textOf(m, "body");
    }
    bundle.add(QStringLiteral("Email.dat"), bytes);
    return true;
}
