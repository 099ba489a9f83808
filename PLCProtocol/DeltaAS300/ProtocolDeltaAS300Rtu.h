#ifndef PROTOCOLDELTAAS300RTU_H
#define PROTOCOLDELTAAS300RTU_H

#include "ProtocolModbusRtu.h"

// Delta AS300 controllers over Modbus RTU: the driver "Delta AS300 Modbus Rtu
// Protocol". Only the area table and its Modbus mapping are the
// controller's; frames and checks are those of the plain driver, whose
// protocol number it reports.
class ProtocolDeltaAS300Rtu : public ProtocolModbusRtu
{
public:
    explicit ProtocolDeltaAS300Rtu(int id);
    ~ProtocolDeltaAS300Rtu() override;

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    bool modbusAddress(const UDRuntime::AbstractCmd *cmd, quint8 &area, quint16 &start, int &limit) const override;
};

#endif
