/*
 * Takes its area sizes from the G3M table of ZLinkAreas and leaves framing to the Modbus TCP base
 * class.
 */
#include "ProtocolG3MTcp.h"

#include "AbstractCmd.h"
#include "ZLinkAreas.h"

bool ProtocolG3MTcp::tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType, AddrTypeInfo &info) const
{
    return ZLinkAreas::tagRow(ZLinkAreas::G3M, tag, info);
}

int ProtocolG3MTcp::protocolId() const
{
    return 11;
}

bool ProtocolG3MTcp::modbusAddress(const UDRuntime::AbstractCmd *cmd, quint8 &area, quint16 &start,
                                   int &limit) const
{
    if (!ModbusPdu::standardModbusAddress(*this, cmd, area, start, limit))
        return false;
    // Replaces the area chosen by the standard mapping, so that a write to the inputs stays marked
    // as inputs.
    if (cmd->operationType() == CmdOP_Write && cmd->area == ModbusPdu::AreaDiscreteInputs)
        area = ModbusPdu::AreaDiscreteInputs;
    return true;
}
