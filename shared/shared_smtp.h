#ifndef SHARED_SMTP_H
#define SHARED_SMTP_H

#include <QString>

// The mail server's settings, as the configuration tool stores them (the
// first string of the resource ":/Email.dat"). Value modes as in
// MQTTServerProperty. No built-in account: the login name, its password and
// the sender's name are empty until the project sets them; the host and the
// sender address are placeholders of the example domain.
struct SMTPServerProperty
{
    int portValue = 25;
    int connectMode = 0;          // 0 plain TCP, 1 SSL, 2 TLS
    int authentication = 1;       // nonzero: log in
    int serverValueMode = 1;
    int portValueMode = 1;
    int loginNameValueMode = 1;
    int loginPasswordValueMode = 1;
    int senderNameValueMode = 1;
    int senderEmailValueMode = 1;
    int serverTagId = -1;
    int portTagId = -1;
    int loginNameTagId = -1;
    int loginPasswordTagId = -1;
    int senderNameTagId = -1;
    int senderEmailTagId = -1;
    int errorTagId = -1;
    QString comment = QStringLiteral("SMTP Server");
    QString serverValue = QStringLiteral("smtp.example.com");
    QString loginNameValue;
    QString loginPasswordValue;
    QString senderNameValue;
    QString senderEmailValue = QStringLiteral("panel@example.com");

    // The tag ids of the settings in value mode 2, from their value texts
    // (the port's from its number).
    void resolveTagIds();
};

// Fills the fields the text names and leaves the others as they were; reads
// up to the end or an error (what came before stays). False on an error.
bool getSMTPServerPropertyFromXML(const QString &xml, SMTPServerProperty &record);

#endif
