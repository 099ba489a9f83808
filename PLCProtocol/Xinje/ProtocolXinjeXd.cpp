/*
 * Modbus RTU device for Xinje XD: it differs from ProtocolXinjeXc in taking the XD area table and
 * in its protocol id, while addresses are calculated by the same ModbusPdu routine.
 */
#include "ProtocolXinjeXd.h"

#include "XinjeAreas.h"

ProtocolXinjeXd::ProtocolXinjeXd(int id)
    : ProtocolModbusRtu(id)
{
}

ProtocolXinjeXd::~ProtocolXinjeXd() = default;

bool ProtocolXinjeXd::tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType, AddrTypeInfo &info) const
{
    return XinjeAreas::xdAreaInfo(tag, info);
}

int ProtocolXinjeXd::protocolId() const
{
    return 46;
}

bool ProtocolXinjeXd::modbusAddress(const UDRuntime::AbstractCmd *cmd, quint8 &area, quint16 &start, int &limit) const
{
    return ModbusPdu::standardModbusAddress(*this, cmd, area, start, limit);
}
