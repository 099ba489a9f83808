#ifndef PROTOCOLCX405ZLINKTCP_H
#define PROTOCOLCX405ZLINKTCP_H

#include "ProtocolZLinkTcpBasic.h"

// The CX405 controllers over TCP: bits of the byte areas and words listed,
// the rest in Modbus frames that use the controller's own codes for its
// extended areas (0x5X, and 0x21/0x25 below bit 8192 of area 36).
class ProtocolCX405ZLinkTcp : public ProtocolZLinkTcpBasic
{
public:
    explicit ProtocolCX405ZLinkTcp(int id);

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    int protocolId() const override;
    bool packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool flag) override;
    bool linkAddressInfo(const UDRuntime::TagNode *tag, LinkAddressInfo *info) const override;
    int maxLinkLists() const override { return 1; }

    // The standard function a CX code stands for (its kind is that one's).
    static quint8 standardFunction(quint8 code);

protected:
    bool checkOrdinaryAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code) override;
};

#endif
