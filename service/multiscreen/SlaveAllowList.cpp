/*
 * Turns address settings into IPv4 numbers in host byte order and checks peers against them.
 * fromSetting() sorts the entries into addresses and unreadable texts, and allows() later consults
 * only that parsed result. bindAddress() handles a single address and keeps no state.
 */
#include "SlaveAllowList.h"

#include <QtCore/QRegularExpression>

#include <arpa/inet.h>
#include <netinet/in.h>

QString SlaveAllowList::settingKey()
{
    return QStringLiteral("MultiScreen/AllowedSlaves");
}

QString SlaveAllowList::multiScreenBindKey()
{
    return QStringLiteral("MultiScreen/BindAddress");
}

QString SlaveAllowList::modbusSlaveBindKey()
{
    return QStringLiteral("ModbusSlave/BindAddress");
}

QString SlaveAllowList::modbusSlaveMastersKey()
{
    return QStringLiteral("ModbusSlave/AllowedMasters");
}

// A false return also leaves 0 in *address, the value for every address, so the result must be
// checked first.
bool SlaveAllowList::bindAddress(const QVariant &value, quint32 *address)
{
    const QString text = value.toString().trimmed();
    *address = 0;
    if (text.isEmpty())
        return true;
    in_addr parsed = {};
    if (::inet_pton(AF_INET, text.toLatin1().constData(), &parsed) != 1)
        return false;
    *address = ntohl(parsed.s_addr);
    return true;
}

SlaveAllowList SlaveAllowList::fromSetting(const QVariant &value)
{
    // QSettings hands a comma-separated value over as a list, a single one as a text.
    const QString text = value.toStringList().join(QLatin1Char(','));
    SlaveAllowList list;
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    const QStringList entries = text.split(separators, Qt::SkipEmptyParts);
    list.m_limited = !entries.isEmpty();
    for (const QString &entry : entries) {
        in_addr parsed = {};
        if (::inet_pton(AF_INET, entry.toLatin1().constData(), &parsed) == 1)
            list.m_addresses.append(ntohl(parsed.s_addr));
        else
            list.m_unreadable.append(entry);
    }
    return list;
}

bool SlaveAllowList::allows(quint32 address) const
{
    return !m_limited || m_addresses.contains(address);
}
