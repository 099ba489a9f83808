/*
 * Maps area 46 onto the Modbus holding registers and refuses other areas by returning false.
 */
#include "ProtocolVdSeries.h"

#include "AbstractCmd.h"
#include "TagNode.h"

bool ProtocolVdSeries::tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType, AddrTypeInfo &info) const
{
    if (!tag || tag->area != 46)
        return false;
    info = AddrTypeInfo{ 0, 0, 65536, 2 };
    return true;
}

int ProtocolVdSeries::protocolId() const
{
    return 12;
}

bool ProtocolVdSeries::modbusAddress(const UDRuntime::AbstractCmd *cmd, quint8 &area, quint16 &start,
                                     int &limit) const
{
    if (cmd->area != 46)
        return false;
    if (cmd->area != 46)
        return false;
    area = ModbusPdu::AreaHoldingRegisters;
    // Only the low 16 bits survive, so 65541 becomes 5 and the limit is then 65531.
    start = quint16(cmd->start & 0xFFFF);
    limit = 65536 - start;
    return true;
}
