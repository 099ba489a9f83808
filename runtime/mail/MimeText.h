#ifndef MIMETEXT_H
#define MIMETEXT_H

#include <QByteArray>
#include <QString>

// The one text part of a mail: UTF-8, base64 in lines of 76 characters (no
// line of the body can end the SMTP data early or break a header). Also the
// header encodings a message needs.
class MimeText
{
public:
    explicit MimeText(const QString &text = QString());

    const QString &text() const { return m_text; }
    // The part's headers and its encoded body.
    QByteArray toBytes() const;

    // Text as RFC 2047 encoded words ("=?UTF-8?B?...?="), each at most 75
    // characters, folded onto lines of their own; characters are never split.
    static QByteArray encodedWords(const QString &text);
    // A header value may not carry a line break of its own.
    static bool hasLineBreak(const QString &text);

private:
    QString m_text;
};

#endif
