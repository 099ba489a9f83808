#ifndef PROTOCOLVDSERIES_H
#define PROTOCOLVDSERIES_H

#include "ProtocolModbusRtu.h"

// The maker's VD drives: one register area (46), read with function 3 and
// written with 16.
class ProtocolVdSeries : public ProtocolModbusRtu
{
public:
    explicit ProtocolVdSeries(int id) : ProtocolModbusRtu(id) {}

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    int protocolId() const override;
    bool modbusAddress(const UDRuntime::AbstractCmd *cmd, quint8 &area, quint16 &start, int &limit) const override;
};

#endif
