/*
 * Serial Modbus variant that overrides the area table's hmiStart and the protocol id, inheriting
 * framing and planning.
 */
#include "ProtocolModbusRtu_Base1.h"

#include "TagNode.h"

ProtocolModbusRtu_Base1::ProtocolModbusRtu_Base1(int id)
    : ProtocolModbusRtu(id)
{
}

bool ProtocolModbusRtu_Base1::tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType, AddrTypeInfo &info) const
{
    return tag != nullptr && modbusAreaInfo(static_cast<quint32>(tag->area), 1, info);
}

int ProtocolModbusRtu_Base1::protocolId() const
{
    // The inherited needsOwnContainer tests for 70, so tags of areas 40 to 42 keep a container
    // each.
    return 70;
}
