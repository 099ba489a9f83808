#ifndef PROTOCOLG3MZLINKTCP_H
#define PROTOCOLG3MZLINKTCP_H

#include "ProtocolZLinkTcpBasic.h"

// The G3M controllers over TCP: one list a plan, its definition sent every
// cycle; the 32-bit counters (area 43) are listed as two registers each.
class ProtocolG3MZLinkTcp : public ProtocolZLinkTcpBasic
{
public:
    explicit ProtocolG3MZLinkTcp(int id) : ProtocolZLinkTcpBasic(id) {}

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    int protocolId() const override;
    bool linkAddressInfo(const UDRuntime::TagNode *tag, LinkAddressInfo *info) const override;
    int maxLinkLists() const override { return 1; }

protected:
    bool defineOnly() const override { return true; }
};

#endif
