/*
 * Answers tag reads and writes from a byte array, turning the node's effective address into a byte
 * offset. Each request is logged first, then checked against the refusal flag and the bounds of
 * the area, and only then carried out.
 */
#include "DeviceAreaComm.h"

#include "CloneTagNodeSingleton.h"
#include "TagAreaInfo.h"
#include "TagNode.h"

#include <QtEndian>

#include <cstring>

DeviceAreaComm::DeviceAreaComm(int hmiStart, int elementCount, int unitSize)
    : m_hmiStart(hmiStart), m_elementCount(elementCount), m_unitSize(unitSize),
      m_area(elementCount * unitSize, '\0')
{
}

// Does no bounds check: the address must lie inside the area. Words are stored little-endian
// whatever the host.
quint16 DeviceAreaComm::word(int address) const
{
    return qFromLittleEndian<quint16>(m_area.constData() + (address - m_hmiStart) * m_unitSize);
}

void DeviceAreaComm::setWord(int address, quint16 value)
{
    qToLittleEndian(value, m_area.data() + (address - m_hmiStart) * m_unitSize);
}

bool DeviceAreaComm::tagPhysicalInfo(int, const UDRuntime::TagNode *, TagAreaInfo *out, bool)
{
    if (!infoKnown)
        return false;
    out->hmiStart = m_hmiStart;
    out->elementCount = m_elementCount;
    out->unitSize = quint8(m_unitSize);
    return true;
}

int DeviceAreaComm::offsetOf(const UDRuntime::TagNode *node, int bytes) const
{
    // With start 0 and 100 units of 2 bytes, address 95 gives offset 190: 10 bytes end exactly at
    // 200 and fit, 12 bytes give -1.
    const int offset = (node->effectiveAddress() - m_hmiStart) * m_unitSize;
    return offset < 0 || offset + bytes > m_area.size() ? -1 : offset;
}

// A device answers for the window the node carries at the time of the request.
int DeviceAreaComm::readTag(UDRuntime::TagNode *node, const ReadInfo &)
{
    const int bytes = node->byteSize();
    // Logged before the checks, so refused requests show up in the list as well.
    exchanges.append({ false, node->effectiveAddress(), node->count, bytes, node });
    const int offset = offsetOf(node, bytes);
    if (refuse || offset < 0)
        return -1;
    node->setReadData(m_area.constData() + offset, bytes);
    node->readError = UDRuntime::Error();
    UDRuntime::CloneTagNodeSingleton::instance()->setCloneTagNodeCommState(node, false);
    return 0;
}

int DeviceAreaComm::writeTag(UDRuntime::TagNode *node, const char *data, int len, const WriteInfo &)
{
    exchanges.append({ true, node->effectiveAddress(), node->count, len, node });
    const int offset = offsetOf(node, len);
    // Nothing is changed on this path, not even the node's writeError; only the return value
    // reports the failure.
    if (refuse || offset < 0)
        return 0x10002;
    std::memcpy(m_area.data() + offset, data, size_t(len));
    node->writeError = UDRuntime::Error();
    UDRuntime::CloneTagNodeSingleton::instance()->setCloneTagNodeCommState(node, false);
    return 0;
}

int DeviceAreaComm::tagWriteState(const UDRuntime::TagNode *node)
{
    return node->writeError.load().code;
}
