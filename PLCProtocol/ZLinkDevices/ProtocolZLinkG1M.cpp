/*
 * Looks areas up in the G1M table and reports number 7; the list and RTU handling is inherited
 * from ProtocolZLinkBase.
 */
#include "ProtocolZLinkG1M.h"

#include "ZLinkAreas.h"

ProtocolZLinkG1M::ProtocolZLinkG1M(int id) : ProtocolZLinkBase(id)
{
}

bool ProtocolZLinkG1M::tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType, AddrTypeInfo &info) const
{
    return ZLinkAreas::tagRow(ZLinkAreas::G1M, tag, info);
}

int ProtocolZLinkG1M::protocolId() const
{
    return 7;
}
