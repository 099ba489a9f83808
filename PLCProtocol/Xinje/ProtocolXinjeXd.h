#ifndef PROTOCOLXINJEXD_H
#define PROTOCOLXINJEXD_H

#include "ProtocolModbusRtu.h"

// Xinje XD controllers over Modbus RTU: the driver "Xinje XD series". The controller's
// areas map onto coils and holding registers the standard way.
class ProtocolXinjeXd : public ProtocolModbusRtu
{
public:
    explicit ProtocolXinjeXd(int id);
    ~ProtocolXinjeXd() override;

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    int protocolId() const override;
    bool modbusAddress(const UDRuntime::AbstractCmd *cmd, quint8 &area, quint16 &start, int &limit) const override;
};

#endif
