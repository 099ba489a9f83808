#ifndef PROTOCOLG5MZLINKTCP_H
#define PROTOCOLG5MZLINKTCP_H

#include "ProtocolZLinkTcpBasic.h"

// The G5M controllers over TCP: one list a plan, its definition sent every
// cycle.
class ProtocolG5MZLinkTcp : public ProtocolZLinkTcpBasic
{
public:
    explicit ProtocolG5MZLinkTcp(int id);

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    int protocolId() const override;
    int maxLinkLists() const override { return 1; }

protected:
    bool defineOnly() const override { return true; }
};

#endif
