/*
 * Runs one network connection through m_net. The constructor sets default properties, and openLine
 * turns their current values into the client's configuration. A changed address or port therefore
 * takes effect only after close and a new openLine.
 */
#include "NetPhyDevice.h"

namespace {

constexpr int kDefaultClientTimeoutMs = 3000;
constexpr int kUdpDevType = 3;

} // namespace

NetPhyDevice::NetPhyDevice()
{
    addProperty("ip", QStringLiteral("192.168.0.100"));
    addProperty("port", 502);
    addProperty("timeout", 0);
    addLinkProperties();
}

NetPhyDevice::~NetPhyDevice()
{
    m_net.close();
}

// With the default property of 0 this gives 3000; 500 stays 500, and 5000 also becomes 3000.
int NetPhyDevice::clientTimeout(int timeoutProperty)
{
    return (timeoutProperty >= 1 && timeoutProperty <= kDefaultClientTimeoutMs)
        ? timeoutProperty : kDefaultClientTimeoutMs;
}

bool NetPhyDevice::openLine()
{
    if (m_net.isOpen())
        return true;
    bool portOk = false;
    const int port = propertyValue("port").toInt(&portOk);
    // Checked before the cast to quint16, which would turn 65536 into 0.
    if (!portOk || port <= 0 || port > 65535)
        return false;
    const QByteArray ip = propertyValue("ip").toString().trimmed().toLatin1();
    const int t = clientTimeout(propertyValue("timeout").toInt());
    // The property's time-out is the third argument for UDP but the fourth for TCP, where the
    // third stays 3000.
    if (propertyValue("DevType").toInt() == kUdpDevType)
        m_net.config(quint16(port), ip.constData(), t, -1, NetGlobal::UDP);
    else
        m_net.config(quint16(port), ip.constData(), kDefaultClientTimeoutMs, t, NetGlobal::TCP);
    return m_net.open();
}

void NetPhyDevice::close()
{
    m_net.close();
}

bool NetPhyDevice::isOpen()
{
    return m_net.isOpen();
}

int NetPhyDevice::read(void *buffer, int size)
{
    return readInSlices(m_net.timeout(), [this, buffer, size](int ms) { return m_net.selectRead(buffer, size, ms); });
}

int NetPhyDevice::write(const void *data, int size)
{
    return m_net.write(data, size);
}

void NetPhyDevice::flush(int mode)
{
    m_net.flush(flushMode(mode));
}

void NetPhyDevice::setTimeout(int kind, int milliseconds)
{
    Q_UNUSED(kind);
    m_net.setTimeout(milliseconds);
}
