#include "ProtocolG3MZLinkTcp.h"

#include "TagNode.h"
#include "ZLinkAreas.h"

bool ProtocolG3MZLinkTcp::tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType, AddrTypeInfo &info) const
{
    return ZLinkAreas::tagRow(ZLinkAreas::G3M, tag, info);
}

int ProtocolG3MZLinkTcp::protocolId() const
{
    return 21;
}

bool ProtocolG3MZLinkTcp::linkAddressInfo(const UDRuntime::TagNode *tag, LinkAddressInfo *info) const
{
    if (!info || !tag || tag->area != 43)
        return ProtocolZLinkTcpBasic::linkAddressInfo(tag, info);
    const quint16 offset = quint16(tag->effectiveAddress() - 200);
    // A bit of a counter is one register of the answer, as the list's
    // word walk reads it.
    info->count = tag->bitOffset >= 0 ? 1 : 2 * (tag->byteSize() / 4);
    info->address = 63232 + 2 * int(offset);
    info->unitSize = 2;
    return info->count > 0;
}
