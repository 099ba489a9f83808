#ifndef PROTOCOLBX300ZLINKTCP_H
#define PROTOCOLBX300ZLINKTCP_H

#include "ProtocolZLinkTcpBasic.h"

// The Bx300 controllers over TCP with one link list a plan: bits of area
// 32 (bit-addressed) and words of area 34 are listed, everything else goes
// in Bx300 frames.
class ProtocolBx300ZLinkTcp : public ProtocolZLinkTcpBasic
{
public:
    explicit ProtocolBx300ZLinkTcp(int id) : ProtocolZLinkTcpBasic(id) {}

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    int protocolId() const override;
    bool makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out, bool flag) override;
    bool handleCmd(UDRuntime::CMDContainer &c) override;
    bool packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool flag) override;
    bool linkAddressInfo(const UDRuntime::TagNode *tag, LinkAddressInfo *info) const override;
    int maxLinkBytes() const override { return 240; }
    int maxLinkLists() const override { return 1; }

protected:
    bool checkOrdinaryAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code) override;
};

#endif
