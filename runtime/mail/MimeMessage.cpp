/*
 * Checks a message and writes its bytes for sending. refusal() gives the first reason against
 * sending, or an empty string, and belongs before toBytes(), which checks nothing itself.
 */
#include "MimeMessage.h"

#include <QUuid>

QList<EmailAddress> MimeMessage::envelopeRecipients() const
{
    // Blind-copy recipients appear only here; toBytes() writes no header that names them.
    return m_to + m_bcc;
}

QString MimeMessage::refusal() const
{
    if (!m_sender.isValid())
        return QStringLiteral("the sender is no valid address");
    // Blind-copy recipients alone do not suffice, as the To header would be empty.
    if (m_to.isEmpty())
        return QStringLiteral("no recipient");
    for (const EmailAddress &recipient : envelopeRecipients()) {
        if (!recipient.isValid())
            return QStringLiteral("a recipient is no valid address");
    }
    if (MimeText::hasLineBreak(m_subject))
        return QStringLiteral("the subject holds a line break");
    return QString();
}

QByteArray MimeMessage::toBytes() const
{
    QByteArray out;
    const QDateTime date = m_date.isValid() ? m_date : QDateTime::currentDateTime();
    out += "Date: " + date.toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    out += "From: " + m_sender.toHeader() + "\r\n";
    QByteArray to;
    for (const EmailAddress &recipient : m_to) {
        // Folds the header: the blank after the line break marks the next line as its
        // continuation.
        if (!to.isEmpty())
            to += ",\r\n ";
        to += recipient.toHeader();
    }
    out += "To: " + to + "\r\n";
    if (!m_subject.isEmpty())
        out += "Subject: " + MimeText::encodedWords(m_subject) + "\r\n";
    const QByteArray domain = m_sender.address().section(QLatin1Char('@'), 1).toUtf8();
    out += "Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + "@" + domain + ">\r\n";
    out += "MIME-Version: 1.0\r\n";
    out += m_text.toBytes();
    return out;
}
