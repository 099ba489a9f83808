#ifndef MAILRECORD_H
#define MAILRECORD_H

#include "shared_smtp.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>

// One mail the project defines: its id, subject, recipients (separated by
// ";") and body with tag references ("[12]": the value of tag 12).
struct MailRecord
{
    int id = -1;
    QString subject;
    QString recipients;
    QString body;

    // Reads ":/Email.dat" as the configuration tool writes it (stream version
    // of Qt 4.8, big-endian): the settings XML into `settings` (over its
    // defaults, then resolveTagIds), then mail records to the end; a later
    // id replaces an earlier one. A record cut short is left out.
    static QHash<int, MailRecord> readMails(const QByteArray &data, SMTPServerProperty *settings);

    // The text with every tag reference "[ n ]" (blanks allowed around the
    // number) replaced by the tag's value; "[x]" and "[-1]" stay as written.
    // Each reference text found is replaced wherever it stands.
    static QString expandTagReferences(const QString &text, const std::function<QString(int)> &tagText);
};

#endif
