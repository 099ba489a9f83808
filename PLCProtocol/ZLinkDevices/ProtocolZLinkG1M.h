#ifndef PROTOCOLZLINKG1M_H
#define PROTOCOLZLINKG1M_H

#include "ProtocolZLinkBase.h"

// The G1M controllers on a serial line: link lists over Modbus RTU with
// the G1M/G2M area table.
class ProtocolZLinkG1M : public ProtocolZLinkBase
{
public:
    explicit ProtocolZLinkG1M(int id);

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    int protocolId() const override;
};

#endif
