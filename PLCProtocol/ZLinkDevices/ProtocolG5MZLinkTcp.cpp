/*
 * Uses the same G5M area table as the serial protocol; planning and answer checks come from
 * ProtocolZLinkTcpBasic.
 */
#include "ProtocolG5MZLinkTcp.h"

#include "ZLinkAreas.h"

ProtocolG5MZLinkTcp::ProtocolG5MZLinkTcp(int id) : ProtocolZLinkTcpBasic(id)
{
}

bool ProtocolG5MZLinkTcp::tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType, AddrTypeInfo &info) const
{
    return ZLinkAreas::tagRow(ZLinkAreas::G5M, tag, info);
}

int ProtocolG5MZLinkTcp::protocolId() const
{
    return 23;
}
