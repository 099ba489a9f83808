#ifndef PROTOCOLZLINKG2M_H
#define PROTOCOLZLINKG2M_H

#include "ProtocolZLinkBase.h"

// The G2M controllers on a serial line: link lists over Modbus RTU with
// the G1M/G2M area table.
class ProtocolZLinkG2M : public ProtocolZLinkBase
{
public:
    explicit ProtocolZLinkG2M(int id);

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    int protocolId() const override;
};

#endif
