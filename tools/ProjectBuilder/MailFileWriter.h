#ifndef MAILFILEWRITER_H
#define MAILFILEWRITER_H

#include "ProjectFileWriter.h"

// Writes the resource ":/Email.dat" (stream version of Qt 4.8, big-endian):
// the mail server settings' XML, then each mail's id, subject, recipients
// and body. Description:
//
//   "mail": { "server": { "Server": { "serverValueMode": 1, "serverValue": "127.0.0.1" },
//                         "Port": { "portValueMode": 1, "portValue": "10025" },
//                         "Other": { "connectMode": 0, "authentication": 0, "errorTagId": "MailError" } },
//             "mails": [ { "id": 1, "subject": "Counter", "recipients": "Ann <a@x.test>;b@x.test",
//                          "body": "Counter=[1]" } ] }
//
// "server" as for MQTT (over the defaults of SMTPServerProperty), or
// "serverXml" as it stands.
class MailFileWriter : public ProjectFileWriter
{
public:
    bool write(const QJsonObject &description, const QString &projectFolder, ResourceBundle &bundle,
               QString *error) override;
};

#endif
