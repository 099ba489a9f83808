/*
 * Splits recipient text into address and name, checks them and writes the header form. Neither the
 * constructor nor toHeader() checks anything, so isValid() has to be asked before the mailbox is
 * used.
 */
#include "EmailAddress.h"

#include "MimeText.h"

EmailAddress::EmailAddress(const QString &address, const QString &name)
    : m_address(address)
    , m_name(name)
{
}

bool EmailAddress::isValid() const
{
    static const QString refused = QStringLiteral("<>()[],;:\"\\");
    if (m_address.count(QLatin1Char('@')) != 1 || m_address.startsWith(QLatin1Char('@'))
        || m_address.endsWith(QLatin1Char('@')))
        return false;
    for (const QChar c : m_address) {
        if (c.isSpace() || c.category() == QChar::Other_Control || refused.contains(c))
            return false;
    }
    // A line break in the name would end the header line early; other characters are left to the
    // encoding.
    return !MimeText::hasLineBreak(m_name);
}

QByteArray EmailAddress::toHeader() const
{
    const QByteArray address = QByteArray("<") + m_address.toUtf8() + ">";
    // The blank between a name and its "<" separates them in a header: it is
    // no part of the name an encoded word would carry.
    const QString name = m_name.trimmed();
    if (name.isEmpty())
        return address;
    return MimeText::encodedWords(name) + ' ' + address;
}

EmailAddress EmailAddress::fromRecipientText(const QString &text)
{
    const int open = text.indexOf(QLatin1Char('<'));
    if (open < 0)
        return EmailAddress(text.trimmed());
    const int close = text.indexOf(QLatin1Char('>'), open);
    // Without a closing ">" the rest of the text is taken as the address.
    const QString address = close < 0 ? text.mid(open + 1) : text.mid(open + 1, close - open - 1);
    return EmailAddress(address.trimmed(), text.left(open));
}
