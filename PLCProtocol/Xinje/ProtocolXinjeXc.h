#ifndef PROTOCOLXINJEXC_H
#define PROTOCOLXINJEXC_H

#include "ProtocolModbusRtu.h"

// Xinje XC controllers over Modbus RTU: the driver "Xinje XC series". The controller's
// areas map onto coils and holding registers the standard way.
class ProtocolXinjeXc : public ProtocolModbusRtu
{
public:
    explicit ProtocolXinjeXc(int id);
    ~ProtocolXinjeXc() override;

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    int protocolId() const override;
    bool modbusAddress(const UDRuntime::AbstractCmd *cmd, quint8 &area, quint16 &start, int &limit) const override;
};

#endif
