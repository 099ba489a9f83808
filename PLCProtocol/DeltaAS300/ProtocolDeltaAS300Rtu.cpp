/*
 * Forwards the tag lookup and the address mapping to DeltaAs300Areas and leaves the rest to
 * ProtocolModbusRtu; the device passes itself because the standard mapping takes it as input.
 */
#include "ProtocolDeltaAS300Rtu.h"

#include "DeltaAs300Areas.h"

ProtocolDeltaAS300Rtu::ProtocolDeltaAS300Rtu(int id)
    : ProtocolModbusRtu(id)
{
}

ProtocolDeltaAS300Rtu::~ProtocolDeltaAS300Rtu() = default;

bool ProtocolDeltaAS300Rtu::tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType, AddrTypeInfo &info) const
{
    return DeltaAs300Areas::areaInfo(tag, info);
}

bool ProtocolDeltaAS300Rtu::modbusAddress(const UDRuntime::AbstractCmd *cmd, quint8 &area, quint16 &start, int &limit) const
{
    return DeltaAs300Areas::modbusAddress(*this, cmd, area, start, limit);
}
