#ifndef PROTOCOLG3MTCP_H
#define PROTOCOLG3MTCP_H

#include "ProtocolModbusTcp.h"

// The G3M controllers over Modbus TCP with their area table: bit areas on
// coils, word areas on holding registers; the inputs (33) cannot be written.
class ProtocolG3MTcp : public ProtocolModbusTcp
{
public:
    explicit ProtocolG3MTcp(int id) : ProtocolModbusTcp(id) {}

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    int protocolId() const override;
    bool modbusAddress(const UDRuntime::AbstractCmd *cmd, quint8 &area, quint16 &start, int &limit) const override;
};

#endif
