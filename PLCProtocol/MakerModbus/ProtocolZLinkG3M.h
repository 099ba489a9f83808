#ifndef PROTOCOLZLINKG3M_H
#define PROTOCOLZLINKG3M_H

#include "ProtocolZLinkBase.h"

// The G3M controllers on a serial line: link lists over Modbus RTU with
// the G3M area table.
class ProtocolZLinkG3M : public ProtocolZLinkBase
{
public:
    explicit ProtocolZLinkG3M(int id) : ProtocolZLinkBase(id) {}

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    int protocolId() const override;
};

#endif
