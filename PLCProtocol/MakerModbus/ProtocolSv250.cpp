/*
 * Maps the drive's register areas 44 to 46 onto Modbus addresses; area 44 differs only on writes,
 * which use the single-register area.
 */
#include "ProtocolSv250.h"

#include "AbstractCmd.h"
#include "TagNode.h"

bool ProtocolSv250::tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType, AddrTypeInfo &info) const
{
    if (!tag || tag->area < 44 || tag->area > 46)
        return false;
    info = AddrTypeInfo{ 0, 0, 65536, 2 };
    return true;
}

int ProtocolSv250::protocolId() const
{
    return 13;
}

bool ProtocolSv250::modbusAddress(const UDRuntime::AbstractCmd *cmd, quint8 &area, quint16 &start,
                                  int &limit) const
{
    if (cmd->area < 44 || cmd->area > 46)
        return false;
    const bool single = cmd->operationType() == CmdOP_Write && cmd->area == 44;
    area = single ? ModbusPdu::AreaSingleWriteRegisters : ModbusPdu::AreaHoldingRegisters;
    start = quint16(cmd->start & 0xFFFF);
    // Registers left up to 65535: start 65530 leaves 6, so a request cannot run past the address
    // space.
    limit = 65536 - start;
    return true;
}
