/*
 * Modbus TCP counterpart of ProtocolXinjeXd: both use the XD area table and the standard address
 * routine, so a change to that table affects the serial and the TCP driver alike.
 */
#include "ProtocolXinjeXdTcp.h"

#include "ModbusPdu.h"
#include "XinjeAreas.h"

ProtocolXinjeXdTcp::ProtocolXinjeXdTcp(int id)
    : ProtocolModbusTcp(id)
{
}

ProtocolXinjeXdTcp::~ProtocolXinjeXdTcp() = default;

bool ProtocolXinjeXdTcp::tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType, AddrTypeInfo &info) const
{
    return XinjeAreas::xdAreaInfo(tag, info);
}

int ProtocolXinjeXdTcp::protocolId() const
{
    return 81;
}

bool ProtocolXinjeXdTcp::modbusAddress(const UDRuntime::AbstractCmd *cmd, quint8 &area, quint16 &start, int &limit) const
{
    return ModbusPdu::standardModbusAddress(*this, cmd, area, start, limit);
}
