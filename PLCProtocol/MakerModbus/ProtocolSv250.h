#ifndef PROTOCOLSV250_H
#define PROTOCOLSV250_H

#include "ProtocolModbusRtu.h"

// The maker's SV250 servo drives: register areas 44 (written one register
// at a time, function 6), 45 and 46 (function 16); reads with function 3.
class ProtocolSv250 : public ProtocolModbusRtu
{
public:
    explicit ProtocolSv250(int id) : ProtocolModbusRtu(id) {}

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    int protocolId() const override;
    bool modbusAddress(const UDRuntime::AbstractCmd *cmd, quint8 &area, quint16 &start, int &limit) const override;
};

#endif
