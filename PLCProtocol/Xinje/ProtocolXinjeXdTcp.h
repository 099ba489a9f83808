#ifndef PROTOCOLXINJEXDTCP_H
#define PROTOCOLXINJEXDTCP_H

#include "ProtocolModbusTcp.h"

// Xinje XD controllers over Modbus TCP: the driver "Xinje XD series Tcp". The controller's
// areas map onto coils and holding registers the standard way.
class ProtocolXinjeXdTcp : public ProtocolModbusTcp
{
public:
    explicit ProtocolXinjeXdTcp(int id);
    ~ProtocolXinjeXdTcp() override;

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    int protocolId() const override;
    bool modbusAddress(const UDRuntime::AbstractCmd *cmd, quint8 &area, quint16 &start, int &limit) const override;
};

#endif
