/*
 * Packs a connection's status into 16-bit words and writes them to the system registers. The
 * transport decides the layout: serial ports have a block each, while the Ethernet connections
 * share one. After the block, the connection's bit in its port's fault mask is changed and the
 * whole mask written; the masks are kept here between reports, so one report changes one bit and
 * leaves the others.
 */
#include "ConnectionStatusPublisher.h"

#include "CommConnection.h"
#include "PhysicalDevice.h"
#include "PreReadList.h"
#include "RegAddr.h"
#include "TagServiceHooks.h"

#include <QMutexLocker>

#include <algorithm>
#include <cstring>

namespace {

constexpr int OfflineState = 4;
constexpr int ConnectedState = 3;
constexpr int FirstComPort = 1;
constexpr int LastComPort = 3;

void putLong(quint16 *words, qint32 value)
{
    // Low word first: 0x00012345 becomes 0x2345, 0x0001. The unsigned cast makes the shift well
    // defined for negative codes, so -1 gives 0xFFFF twice.
    const quint32 v = quint32(value);
    words[0] = quint16(v & 0xFFFF);
    words[1] = quint16(v >> 16);
}

} // namespace

ConnectionStatusPublisher::ConnectionStatusPublisher(TagServiceHooks &hooks)
    : m_hooks(hooks)
{
}

int ConnectionStatusPublisher::comPortNumber(const QByteArray &physicalName)
{
    if (!physicalName.startsWith("COM"))
        return 0;
    bool ok = false;
    const int n = physicalName.mid(3).toInt(&ok);
    // "COM2" gives 2, while "COM4", "COM" and "COM1x" give 0.
    return ok && n >= FirstComPort && n <= LastComPort ? n : 0;
}

void ConnectionStatusPublisher::fillSerialBlock(const ConnStatus &status, quint16 *words)
{
    // The caller provides SerialBlockWords words; the two 32-bit values take words 2-3 and 4-5.
    words[0] = quint16(status.stationNum);
    words[1] = quint16(status.errorCount);
    putLong(words + 2, status.errorCode);
    putLong(words + 4, status.errorSeq);
}

void ConnectionStatusPublisher::fillEthernetBlock(const QString &ip, int port, int connectionId,
                                                  const ConnStatus &status, quint16 *words)
{
    // Zeroed first, so a shorter text is padded: 13 characters leave three zero bytes. Longer text
    // is cut at 16 bytes, and a text that fills them has no end mark. The text takes words 0 to 7.
    char text[IpTextBytes] = {};
    const QByteArray latin = ip.toLatin1();
    std::memcpy(text, latin.constData(), size_t(std::min<int>(latin.size(), IpTextBytes)));
    std::memcpy(words, text, IpTextBytes);
    words[8] = quint16(port);
    words[9] = quint16(connectionId);
    words[10] = quint16(status.errorCount);
    putLong(words + 11, status.errorCode);
    putLong(words + 13, status.errorSeq);
}

int ConnectionStatusPublisher::publish(int connectionId, const CommConnection &connection, const ConnStatus &status)
{
    const UDRuntime::PhysicalDevice *transport = connection.transport();
    if (!transport)
        return 0;
    const bool connected = status.state == ConnectedState;
    if (transport->shortName().startsWith("COM")) {
        const int n = comPortNumber(transport->shortName());
        // A COM name outside the three ports ends here and is never tried as Ethernet.
        if (n == 0)
            return 0;
        quint16 words[SerialBlockWords] = {};
        fillSerialBlock(status, words);
        // The blocks lie 12 words apart: port 1 at 9203, port 2 at 9215, port 3 at 9227.
        writeWords(Com1Block + (n - 1) * (Com2Block - Com1Block), words, SerialBlockWords);
        if (status.state != OfflineState)
            updateFaultMask(n, connectionId, connected);
        return n;
    }
    if (!transport->hasProperty("ip"))
        return 0;
    quint16 words[EthernetBlockWords] = {};
    fillEthernetBlock(transport->propertyValue("ip").toString(), transport->propertyValue("port").toInt(),
                      connectionId, status, words);
    // The latest report overwrites the block, whichever connection it came from; word 9 tells
    // whose it is.
    writeWords(EthernetBlock, words, EthernetBlockWords);
    if (status.state != OfflineState)
        updateFaultMask(EthernetPortKind, connectionId, connected);
    return EthernetPortKind;
}

quint16 ConnectionStatusPublisher::faultMask(int portKind) const
{
    QMutexLocker lock(&m_hooks.preReadList().mutex());
    return portKind >= 1 && portKind <= EthernetPortKind ? m_masks[portKind] : 0;
}

void ConnectionStatusPublisher::updateFaultMask(int portKind, int connectionId, bool connected)
{
    QList<int> ids = m_hooks.portConnectionIds(portKind);
    std::sort(ids.begin(), ids.end());
    // The bit is the rank of the id, not the id itself: with ids 7, 2 and 5, connection 5 is at
    // position 1 and owns bit 0x0002.
    const int position = ids.indexOf(connectionId);
    quint16 mask = 0;
    {
        QMutexLocker lock(&m_hooks.preReadList().mutex());
        if (position >= 0 && position < MaskBits) {
            const quint16 bit = quint16(1u << position);
            m_masks[portKind] = connected ? quint16(m_masks[portKind] & ~bit) : quint16(m_masks[portKind] | bit);
        }
        // Copied under the lock and written after it is released. A connection that is not listed,
        // or is beyond the 16th, changes no bit, but the mask is still written.
        mask = m_masks[portKind];
    }
    writeWords(FaultMaskBase + portKind, &mask, 1);
}

void ConnectionStatusPublisher::writeWords(int address, const quint16 *words, int count)
{
    RegAddr addr;
    addr.area = 1;
    addr.address = address;
    addr.bit = -1;
    addr.count = count;
    // The length is in bytes, two per word, while addr.count is in words.
    m_hooks.writeInternalRegisters(addr, words, count * 2, true);
}
