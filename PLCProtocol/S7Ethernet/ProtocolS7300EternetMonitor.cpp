/*
 * Supplies model number 26, which selects the driver's connection settings, and one fixed address
 * description for all tags.
 */
#include "ProtocolS7300EternetMonitor.h"

ProtocolS7300EternetMonitor::ProtocolS7300EternetMonitor(int id)
    : ProtocolS7EthernetMonitorBase(id, 26)
{
}

bool ProtocolS7300EternetMonitor::tagPhysicalInfo(const UDRuntime::TagNode *, CmdOPType, AddrTypeInfo &info) const
{
    info = { 0, 0, 65536, 1 };
    return true;
}

int ProtocolS7300EternetMonitor::protocolId() const
{
    return 26;
}
