/*
 * Shares the G1M area table, so a change to those rows reaches both protocols; the number is 8
 * here.
 */
#include "ProtocolZLinkG2M.h"

#include "ZLinkAreas.h"

ProtocolZLinkG2M::ProtocolZLinkG2M(int id) : ProtocolZLinkBase(id)
{
}

bool ProtocolZLinkG2M::tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType, AddrTypeInfo &info) const
{
    return ZLinkAreas::tagRow(ZLinkAreas::G1M, tag, info);
}

int ProtocolZLinkG2M::protocolId() const
{
    return 8;
}
