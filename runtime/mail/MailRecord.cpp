/*
 * Reads the mail settings and records from one stream, and fills tag values into mail text. The
 * stream is sequential: the settings XML has to be read before the first record.
 */
#include "MailRecord.h"

#include "StreamVersion.h"

#include <QDataStream>

QHash<int, MailRecord> MailRecord::readMails(const QByteArray &data, SMTPServerProperty *settings)
{
    QHash<int, MailRecord> mails;
    QDataStream in(data);
    setProjectStreamVersion(in);
    QString xml;
    in >> xml;
    if (in.status() == QDataStream::Ok)
        getSMTPServerPropertyFromXML(xml, *settings);
    // Runs even when the XML could not be read; the settings then keep their defaults and the
    // record loop does not start.
    settings->resolveTagIds();
    while (in.status() == QDataStream::Ok && !in.atEnd()) {
        MailRecord mail;
        qint32 id = -1;
        in >> id >> mail.subject >> mail.recipients >> mail.body;
        if (in.status() != QDataStream::Ok)
            break;
        mail.id = id;
        mails.insert(id, mail);
    }
    return mails;
}

QString MailRecord::expandTagReferences(const QString &source, const std::function<QString(int)> &tagText)
{
    QString text = source;
    int position = 0;
    while (position < text.size()) {
        const int open = text.indexOf(QLatin1Char('['), position);
        if (open < 0)
            break;
        const int close = text.indexOf(QLatin1Char(']'), open + 1);
        if (close < 0)
            break;
        const QString inner = text.mid(open + 1, close - open - 1);
        bool ok = false;
        const int tagId = inner.trimmed().toInt(&ok);
        // toInt() gives 0 for text that is no number, so `ok` tells "[x]" from "[0]". Going on
        // just behind the bracket still finds the inner reference in "[x[12]".
        if (!ok || tagId == -1) {
            position = open + 1;
            continue;
        }
        const QString value = tagText(tagId);
        text.replace(QLatin1Char('[') + inner + QLatin1Char(']'), value);
        // Go on right after the inserted value: a reference just behind it
        // is still found, and a value holding brackets is never read as one.
        position = open + value.size();
    }
    return text;
}
