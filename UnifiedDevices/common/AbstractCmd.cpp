/*
 * Stores the bytes of a request frame and asks the owning container for its device, operation and
 * priority. m_capacity alone tells which union member is in use, the inline bytes or the heap
 * pointer, so pointer and capacity must change together. Without a container the getters return
 * neutral values and setOperationType does nothing.
 */
#include "AbstractCmd.h"

#include "CMDContainer.h"

#include <cstring>

namespace UDRuntime {

AbstractCmd::AbstractCmd() = default;

AbstractCmd::~AbstractCmd()
{
    if (m_capacity > kInlineBytes)
        delete[] m_heap;
}

int AbstractCmd::cmdType() const
{
    return 0;
}

void AbstractCmd::setUpdating(bool)
{
}

void AbstractCmd::clear()
{
}

unsigned char AbstractCmd::sendDataAt(int i) const
{
    // An index outside the frame reads as 0, which looks the same as a real zero byte.
    return (i >= 0 && i < m_sendDataSize) ? sendData()[i] : 0;
}

void AbstractCmd::setSendDataSize(int n)
{
    if (n < 0)
        n = 0;
    if (n > m_capacity) {
        // Grows keeping what the frame held, as a resize would.
        auto *grown = new unsigned char[size_t(n)]();
        // Copies before m_heap is assigned, because a short frame's inline bytes share their
        // memory with that pointer.
        std::memcpy(grown, storage(), size_t(m_capacity));
        if (m_capacity > kInlineBytes)
            delete[] m_heap;
        m_heap = grown;
        m_capacity = n;
    }
    m_sendDataSize = n;
}

void AbstractCmd::setSendData(const void *data, int n)
{
    setSendDataSize(n);
    // With null data only the size changes and the old bytes stay.
    if (data && m_sendDataSize > 0)
        std::memmove(storage(), data, size_t(m_sendDataSize));
}

CommunicationDevice *AbstractCmd::commDev() const
{
    return m_container ? m_container->commDev() : nullptr;
}

CmdOPType AbstractCmd::operationType() const
{
    return m_container ? m_container->operationType() : CmdOP_None;
}

quint8 AbstractCmd::priority() const
{
    return m_container ? m_container->priority() : 0;
}

bool AbstractCmd::isTimeToCycle() const
{
    return m_container && m_container->isTimeToCycle();
}

void AbstractCmd::setOperationType(CmdOPType op)
{
    if (m_container)
        m_container->init(m_container->commDev(), op);
}

bool AbstractCmd::isReadCmd() const
{
    return isReadOperation(operationType());
}

} // namespace UDRuntime
