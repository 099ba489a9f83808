/*
 * Forwards the tag lookup and the address mapping to DeltaAs300Areas and leaves the rest to
 * ProtocolModbusAscii; the device passes itself along because the standard mapping takes it as
 * input.
 */
#include "ProtocolDeltaAS300Ascii.h"

#include "DeltaAs300Areas.h"

ProtocolDeltaAS300Ascii::ProtocolDeltaAS300Ascii(int id)
    : ProtocolModbusAscii(id)
{
}

ProtocolDeltaAS300Ascii::~ProtocolDeltaAS300Ascii() = default;

bool ProtocolDeltaAS300Ascii::tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType, AddrTypeInfo &info) const
{
    return DeltaAs300Areas::areaInfo(tag, info);
}

bool ProtocolDeltaAS300Ascii::modbusAddress(const UDRuntime::AbstractCmd *cmd, quint8 &area, quint16 &start, int &limit) const
{
    return DeltaAs300Areas::modbusAddress(*this, cmd, area, start, limit);
}
