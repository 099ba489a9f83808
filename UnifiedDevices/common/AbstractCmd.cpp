#include "AbstractCmd.h"

#include "CMDContainer.h"

#include <cstring>

namespace UDRuntime {

AbstractCmd::AbstractCmd() = default;

AbstractCmd::~AbstractCmd() = default;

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

unsigned char *AbstractCmd::sendData()
{
    return reinterpret_cast<unsigned char *>(m_sendData.data());
}

const unsigned char *AbstractCmd::sendData() const
{
    return reinterpret_cast<const unsigned char *>(m_sendData.constData());
}

unsigned char AbstractCmd::sendDataAt(int i) const
{
    return (i >= 0 && i < m_sendDataSize) ? sendData()[i] : 0;
}

void AbstractCmd::setSendDataSize(int n)
{
    if (n < 0)
        n = 0;
    // The storage only grows: a pooled frame keeps its capacity between plans.
    if (n > m_sendData.size())
        m_sendData.resize(n);
    m_sendDataSize = n;
}

void AbstractCmd::setSendData(const void *data, int n)
{
    setSendDataSize(n);
    if (data && m_sendDataSize > 0)
        std::memmove(m_sendData.data(), data, size_t(m_sendDataSize));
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
