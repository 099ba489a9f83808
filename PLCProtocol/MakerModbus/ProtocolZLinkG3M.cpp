/*
 * Leaves the area lookup to ZLinkAreas with the G3M table, adding protocol id 9.
 */
#include "ProtocolZLinkG3M.h"

#include "ZLinkAreas.h"

bool ProtocolZLinkG3M::tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType, AddrTypeInfo &info) const
{
    return ZLinkAreas::tagRow(ZLinkAreas::G3M, tag, info);
}

int ProtocolZLinkG3M::protocolId() const
{
    return 9;
}
