#ifndef PROTOCOLDELTAAS300ASCII_H
#define PROTOCOLDELTAAS300ASCII_H

#include "ProtocolModbusAscii.h"

// Delta AS300 controllers over Modbus ASCII: the driver "Delta AS300 Modbus Ascii
// Protocol". Only the area table and its Modbus mapping are the
// controller's; frames and checks are those of the plain driver, whose
// protocol number it reports.
class ProtocolDeltaAS300Ascii : public ProtocolModbusAscii
{
public:
    explicit ProtocolDeltaAS300Ascii(int id);
    ~ProtocolDeltaAS300Ascii() override;

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    bool modbusAddress(const UDRuntime::AbstractCmd *cmd, quint8 &area, quint16 &start, int &limit) const override;
};

#endif
