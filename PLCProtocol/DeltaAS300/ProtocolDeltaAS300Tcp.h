#ifndef PROTOCOLDELTAAS300TCP_H
#define PROTOCOLDELTAAS300TCP_H

#include "ProtocolModbusTcp.h"

// Delta AS300 controllers over Modbus TCP: the driver "Delta AS300 Modbus Tcp
// Protocol". Only the area table and its Modbus mapping are the
// controller's; frames and checks are those of the plain driver, whose
// protocol number it reports.
class ProtocolDeltaAS300Tcp : public ProtocolModbusTcp
{
public:
    explicit ProtocolDeltaAS300Tcp(int id);
    ~ProtocolDeltaAS300Tcp() override;

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    bool modbusAddress(const UDRuntime::AbstractCmd *cmd, quint8 &area, quint16 &start, int &limit) const override;
};

#endif
