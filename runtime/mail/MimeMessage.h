#ifndef MIMEMESSAGE_H
#define MIMEMESSAGE_H

#include "EmailAddress.h"
#include "MimeText.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>

// One mail: sender, To and blind-copy recipients, subject and its text part.
// Blind copies go into the envelope only, never into a header.
class MimeMessage
{
public:
    void setSender(const EmailAddress &sender) { m_sender = sender; }
    void addRecipient(const EmailAddress &recipient) { m_to.append(recipient); }
    void addBcc(const EmailAddress &recipient) { m_bcc.append(recipient); }
    void setSubject(const QString &subject) { m_subject = subject; }
    void setText(const MimeText &text) { m_text = text; }
    void setDate(const QDateTime &date) { m_date = date; }

    const EmailAddress &sender() const { return m_sender; }
    const QList<EmailAddress> &recipients() const { return m_to; }
    const QList<EmailAddress> &bccRecipients() const { return m_bcc; }
    // Every address the envelope names, To first.
    QList<EmailAddress> envelopeRecipients() const;

    // Empty when the message may be sent; else why not (an address that is
    // no address, a line break in a header value, no recipient).
    QString refusal() const;
    // The whole message as SMTP data carries it.
    QByteArray toBytes() const;

private:
    EmailAddress m_sender;
    QList<EmailAddress> m_to;
    QList<EmailAddress> m_bcc;
    QString m_subject;
    MimeText m_text;
    QDateTime m_date;
};

#endif
