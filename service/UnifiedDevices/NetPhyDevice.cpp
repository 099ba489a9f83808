/*
 * Runs one network connection through a NetClientDriver, as a TCP client or over UDP. The
 * constructor declares the properties with their defaults, and openClient() reads them only when
 * the link is opened, so a new address or port counts from the next open after a close(). The
 * multi-screen flag alone is copied into a member as it is set, and open() refuses while it is on.
 */
#include "NetPhyDevice.h"
#include "PanelDebug.h"

namespace {

constexpr int kMultiScreenReadMs = 100;
constexpr int kDefaultClientTimeoutMs = 3000;
constexpr int kUdpDevType = 3;

BaseDriver::flushMod flushMode(int mode)
{
    return (mode >= BaseDriver::FlushInput && mode <= BaseDriver::FlushBoth)
        ? BaseDriver::flushMod(mode) : BaseDriver::FlushBoth;
}

} // namespace

NetPhyDevice::NetPhyDevice()
{
    addProperty("ip", QStringLiteral("192.168.0.100"));
    addProperty("port", 502);
    addProperty("timeout", 0);
    addProperty("DevType", 0);
    // Matches the initial false of m_multiScreen, so flag and property agree before the first
    // setProperty.
    addProperty("multiscreenFlag", 0);
    addProperty("remote_ip", QStringLiteral("192.168.0.100"));
    addProperty("remote_port", 502);
    addProperty("multiscreen_master", 0);
    addProperty("protocol_id", -1);
}

NetPhyDevice::~NetPhyDevice()
{
    m_net.close();
}

int NetPhyDevice::clientTimeout(int timeoutProperty)
{
    // 500 stays 500, while 0 and 5000 both give 3000.
    return (timeoutProperty >= 1 && timeoutProperty <= kDefaultClientTimeoutMs)
        ? timeoutProperty : kDefaultClientTimeoutMs;
}

bool NetPhyDevice::setProperty(const char *name, const QVariant &value)
{
    // A value the base class rejects leaves the cached flag as it was.
    if (!PhysicalDevice::setProperty(name, value))
        return false;
    if (qstrcmp(name, "multiscreenFlag") == 0)
        m_multiScreen = value.toInt() != 0;
    return true;
}

bool NetPhyDevice::open()
{
    if (multiScreen()) {
        // the multi-screen link to a master panel is not part of this build
        PANEL_DEBUG << "multi-screen mode is not available";
        lastError = UDRuntime::Error(1, UDRuntime::Error::OpenFailed);
        return false;
    }
    const bool opened = openClient();
    lastError = opened ? UDRuntime::Error() : UDRuntime::Error(1, UDRuntime::Error::OpenFailed);
    return opened;
}

bool NetPhyDevice::openClient()
{
    // An open link is kept as it is, without looking at the properties again.
    if (m_net.isOpen())
        return true;
    bool portOk = false;
    const int port = propertyValue("port").toInt(&portOk);
    // Checked as int before the cast to quint16 below, which would turn 65536 into 0.
    if (!portOk || port <= 0 || port > 65535)
        return false;
    const QByteArray ip = propertyValue("ip").toString().trimmed().toLatin1();
    const int t = clientTimeout(propertyValue("timeout").toInt());
    // UDP takes the configured time-out as the third argument and -1 as the fourth; TCP takes the
    // fixed 3000 ms third and the configured one fourth.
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
    return m_net.read(buffer, size);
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
    // The driver is given one time-out whatever the kind, and the limits of clientTimeout() are
    // not applied to it.
    Q_UNUSED(kind);
    m_net.setTimeout(milliseconds);
}

int NetPhyDevice::multiScreenWrite(const void *data, int size, int ackLen)
{
    return m_frame.write(m_net, data, size, ackLen);
}

int NetPhyDevice::selectRead(void *buffer, int size)
{
    return m_net.selectRead(buffer, size, kMultiScreenReadMs);
}
