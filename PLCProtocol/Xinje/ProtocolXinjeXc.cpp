/*
 * Modbus RTU device for Xinje XC: the area layout comes from the XC table in XinjeAreas, the
 * address calculation from the standard routine in ModbusPdu.
 */
#include "ProtocolXinjeXc.h"

#include "XinjeAreas.h"

ProtocolXinjeXc::ProtocolXinjeXc(int id)
    : ProtocolModbusRtu(id)
{
}

ProtocolXinjeXc::~ProtocolXinjeXc() = default;

bool ProtocolXinjeXc::tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType, AddrTypeInfo &info) const
{
    return XinjeAreas::xcAreaInfo(tag, info);
}

int ProtocolXinjeXc::protocolId() const
{
    // Differs from the 46 of ProtocolXinjeXd.
    return 45;
}

bool ProtocolXinjeXc::modbusAddress(const UDRuntime::AbstractCmd *cmd, quint8 &area, quint16 &start, int &limit) const
{
    return ModbusPdu::standardModbusAddress(*this, cmd, area, start, limit);
}
