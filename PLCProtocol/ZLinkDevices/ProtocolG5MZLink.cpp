/*
 * Looks areas up in the G5M table and builds its lists with ModbusNewRtuZLinkPDU instead of the
 * base's ModbusRtuZLinkPDU; ProtocolZLinkBase does the rest.
 */
#include "ProtocolG5MZLink.h"

#include "ModbusNewRtuZLinkPDU.h"
#include "ZLinkAreas.h"

ProtocolG5MZLink::ProtocolG5MZLink(int id) : ProtocolZLinkBase(id)
{
}

bool ProtocolG5MZLink::tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType, AddrTypeInfo &info) const
{
    return ZLinkAreas::tagRow(ZLinkAreas::G5M, tag, info);
}

int ProtocolG5MZLink::protocolId() const
{
    return 30;
}

std::unique_ptr<ZLinkPDU> ProtocolG5MZLink::newLinkPdu() const
{
    return std::make_unique<ModbusNewRtuZLinkPDU>(this);
}
