/*
 * Forwards the tag lookup and the address mapping to DeltaAs300Areas and leaves the rest to
 * ProtocolModbusTcp; the device passes itself because the standard mapping takes it as input.
 */
#include "ProtocolDeltaAS300Tcp.h"

#include "DeltaAs300Areas.h"

ProtocolDeltaAS300Tcp::ProtocolDeltaAS300Tcp(int id)
    : ProtocolModbusTcp(id)
{
}

ProtocolDeltaAS300Tcp::~ProtocolDeltaAS300Tcp() = default;

bool ProtocolDeltaAS300Tcp::tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType, AddrTypeInfo &info) const
{
    return DeltaAs300Areas::areaInfo(tag, info);
}

bool ProtocolDeltaAS300Tcp::modbusAddress(const UDRuntime::AbstractCmd *cmd, quint8 &area, quint16 &start, int &limit) const
{
    return DeltaAs300Areas::modbusAddress(*this, cmd, area, start, limit);
}
