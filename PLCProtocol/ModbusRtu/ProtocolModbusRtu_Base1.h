#ifndef PROTOCOLMODBUSRTU_BASE1_H
#define PROTOCOLMODBUSRTU_BASE1_H

#include "ProtocolModbusRtu.h"

// Modbus RTU whose panel-side addresses count from 1; the frames are those
// of the plain driver.
class ProtocolModbusRtu_Base1 : public ProtocolModbusRtu
{
public:
    explicit ProtocolModbusRtu_Base1(int id);

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    int protocolId() const override;
};

#endif
