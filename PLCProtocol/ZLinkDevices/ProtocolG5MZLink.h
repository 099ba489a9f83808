#ifndef PROTOCOLG5MZLINK_H
#define PROTOCOLG5MZLINK_H

#include "ProtocolZLinkBase.h"

// The G5M controllers on a serial line: one list a plan with the long
// header, its definition sent every cycle (its answer carries the data).
class ProtocolG5MZLink : public ProtocolZLinkBase
{
public:
    explicit ProtocolG5MZLink(int id);

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    int protocolId() const override;
    int maxLinkLists() const override { return 1; }

protected:
    std::unique_ptr<ZLinkPDU> newLinkPdu() const override;
    bool defineOnly() const override { return true; }
};

#endif
