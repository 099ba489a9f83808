#ifndef EMAILADDRESS_H
#define EMAILADDRESS_H

#include <QByteArray>
#include <QString>

// One mailbox: an address and an optional display name.
class EmailAddress
{
public:
    EmailAddress() = default;
    EmailAddress(const QString &address, const QString &name = QString());

    const QString &address() const { return m_address; }
    const QString &name() const { return m_name; }

    // Whether the address may stand in an envelope and a header: one "@",
    // no blanks, no control characters, none of "<>()[],;:\"\\".
    bool isValid() const;
    // The header form: the name without its leading and trailing blanks as
    // RFC 2047 encoded words (any text stays what it is, blanks inside
    // included), then "<address>".
    QByteArray toHeader() const;

    // A recipient as a project writes it: "Name <address>" (the name is the
    // text before "<", as it stands) or a bare address.
    static EmailAddress fromRecipientText(const QString &text);

private:
    QString m_address;
    QString m_name;
};

#endif
