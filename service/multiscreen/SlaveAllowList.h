#ifndef SLAVEALLOWLIST_H
#define SLAVEALLOWLIST_H

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtCore/QVector>

// The slave panels a multi-screen master serves, by IPv4 address. An empty
// setting serves every slave; a setting that names addresses serves only
// those, and one whose entries are all unreadable serves none (a list the
// operator meant as a limit must never open the master to everyone).
class SlaveAllowList
{
public:
    // The runtime.ini key that holds the list.
    static QString settingKey();
    // The runtime.ini keys of the panel's own servers: where each listens
    // (one IPv4 address; missing or empty: every address) and, for the
    // Modbus TCP slave, the masters it serves (a list as above).
    static QString multiScreenBindKey();
    static QString modbusSlaveBindKey();
    static QString modbusSlaveMastersKey();
    // A bind address setting: true with the address in host byte order (0
    // for every address when the value is empty); false when it is no IPv4
    // address.
    static bool bindAddress(const QVariant &value, quint32 *address);

    SlaveAllowList() = default;
    // From the setting's value: a list of texts or one text, entries
    // separated by commas, semicolons or blanks, each a dotted IPv4 address.
    static SlaveAllowList fromSetting(const QVariant &value);

    // No list: every slave is served.
    bool servesEveryone() const { return !m_limited; }
    // `address` in host byte order.
    bool allows(quint32 address) const;
    // Entries that were no IPv4 address (for the log).
    QStringList unreadable() const { return m_unreadable; }
    QVector<quint32> addresses() const { return m_addresses; }

private:
    bool m_limited = false;
    QVector<quint32> m_addresses;
    QStringList m_unreadable;
};

#endif
