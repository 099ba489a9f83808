/*
 * Stores a connection's settings and sorts its port name into a small number by exact,
 * case-sensitive comparison.
 */
#include "ConnectionEntry.h"

namespace {
constexpr int EthernetKind = 4;
constexpr int OtherKind = 5;
}

ConnectionEntry::ConnectionEntry(qint32 id, bool onlineAtStart, const QByteArray &name, const QByteArray &driver,
                                 const QByteArray &port, const QByteArray &deviceTree)
    : m_id(id), m_onlineAtStart(onlineAtStart), m_name(name), m_driver(driver), m_port(port),
      m_deviceTree(deviceTree)
{
}

int ConnectionEntry::portKind() const
{
    return portKindOf(m_port);
}

int ConnectionEntry::portKindOf(const QByteArray &port)
{
    if (port == "COM1")
        return 1;
    if (port == "COM2")
        return 2;
    if (port == "COM3")
        return 3;
    if (port == "Ethernet")
        return EthernetKind;
    // Also reached by an empty name, "COM4" or "com1".
    return OtherKind;
}
