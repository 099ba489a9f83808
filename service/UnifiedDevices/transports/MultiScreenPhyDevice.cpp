#include "MultiScreenPhyDevice.h"
#include "MultiScreenIntro.h"
#include "PanelDebug.h"

namespace {

constexpr int kLinkTimeoutMs = 3000;
constexpr int kAnswerGapMs = 100;
constexpr int kAckWaitMs = 1000;
constexpr int kAckReadMax = 10;

int linkTimeout(int timeoutProperty)
{
    return (timeoutProperty >= 1 && timeoutProperty <= kLinkTimeoutMs) ? timeoutProperty : kLinkTimeoutMs;
}

// The port number of a serial transport: the digit at the end of "COM%1".
int portDigit(const QByteArray &shortName)
{
    const char last = shortName.isEmpty() ? '\0' : shortName.at(shortName.size() - 1);
    return (last >= '0' && last <= '9') ? last - '0' : 0;
}

} // namespace

void MultiScreenPhyDevice::addLinkProperties()
{
    addProperty("DevType", 0);
    addProperty("multiscreenFlag", 0);
    addProperty("remote_ip", QStringLiteral("192.168.0.100"));
    addProperty("remote_port", 502);
    addProperty("multiscreen_master", 0);
    addProperty("protocol_id", -1);
}

BaseDriver::flushMod MultiScreenPhyDevice::flushMode(int mode)
{
    return (mode >= BaseDriver::FlushInput && mode <= BaseDriver::FlushBoth)
        ? BaseDriver::flushMod(mode) : BaseDriver::FlushBoth;
}

namespace {

MultiScreenIntro introduction(const UDRuntime::PhysicalDevice &device)
{
    const int protocolId = device.propertyValue("protocol_id").toInt();
    // only the network transport knows a controller address
    if (device.hasProperty("ip")) {
        return MultiScreenIntro::network(device.propertyValue("ip").toString(), device.propertyValue("port").toInt(),
                                         protocolId);
    }
    return MultiScreenIntro::serial(portDigit(device.shortName()), protocolId);
}

// Connects to the master panel and introduces the device; the master
// acknowledges with three 0xFF bytes when it has a matching connection.
bool openMasterLink(const UDRuntime::PhysicalDevice &device, NetClientDriver &link)
{
    if (!link.isOpen()) {
        bool portOk = false;
        const int port = device.propertyValue("remote_port").toInt(&portOk);
        if (!portOk || port <= 0 || port > 65535)
            return false;
        const QByteArray ip = device.propertyValue("remote_ip").toString().trimmed().toLatin1();
        link.config(quint16(port), ip.constData(), kLinkTimeoutMs,
                    linkTimeout(device.propertyValue("timeout").toInt()), NetGlobal::TCP);
        if (!link.open())
            return false;
    }
    unsigned char frame[MultiScreenIntro::Size];
    introduction(device).write(frame);
    unsigned char ack[kAckReadMax] = {};
    const bool acknowledged = link.write(frame, int(sizeof frame)) == int(sizeof frame)
        && link.selectRead(ack, kAckReadMax, kAckWaitMs) == MultiScreenIntro::ReplySize
        && ack[0] == MultiScreenIntro::Accepted && ack[1] == MultiScreenIntro::Accepted
        && ack[2] == MultiScreenIntro::Accepted;
    if (!acknowledged) {
        PANEL_DEBUG << device.shortName() << "multi-screen master refused the introduction";
        link.close();
    }
    return acknowledged;
}

} // namespace

bool MultiScreenPhyDevice::open()
{
    m_cut.store(false);
    m_answerTimeoutMs = linkTimeout(propertyValue("timeout").toInt());
    const bool opened = multiScreen() ? openMasterLink(*this, m_net) : openLine();
    lastError = opened ? UDRuntime::Error() : UDRuntime::Error(1, UDRuntime::Error::OpenFailed);
    return opened;
}

bool MultiScreenPhyDevice::setProperty(const char *name, const QVariant &value)
{
    if (!PhysicalDevice::setProperty(name, value))
        return false;
    if (qstrcmp(name, "multiscreenFlag") == 0)
        m_multiScreen = value.toInt() != 0;
    return true;
}

int MultiScreenPhyDevice::multiScreenWrite(const void *data, int size, int ackLen)
{
    m_expected = ackLen;
    m_awaiting = true;
    return m_frame.write(m_net, data, size, ackLen);
}

// The answer's first bytes may take as long as the link's time-out (the
// master forwards to its own controller first). The master is told only the
// low byte of the answer's length: the rest of the answer is read here to
// its own length, each further piece within a short gap (a shorter answer,
// an exception, ends there), all within the time-out.
int MultiScreenPhyDevice::selectRead(void *buffer, int size)
{
    auto *out = static_cast<char *>(buffer);
    const int wanted = std::min(std::max(m_expected, 0), size);
    // Without a request of its own a read only looks for what is there.
    const QDeadlineTimer deadline(m_awaiting ? m_answerTimeoutMs : kAnswerGapMs);
    m_awaiting = false;
    int received = 0;
    for (;;) {
        const qint64 left = std::max<qint64>(deadline.remainingTime(), 0);
        const int wait = int(received == 0 ? left : std::min<qint64>(left, kAnswerGapMs));
        const int n = readInSlices(wait, [&](int ms) { return m_net.selectRead(out + received, size - received, ms); });
        if (n < 0)
            return received > 0 ? received : n;
        received += n;
        if (n == 0 || received >= wanted || received >= size || deadline.hasExpired())
            return received;
    }
}
