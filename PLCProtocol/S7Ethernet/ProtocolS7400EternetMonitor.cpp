/*
 * Supplies model number 27, which selects the driver's connection settings, and one fixed address
 * description for all tags.
 */
#include "ProtocolS7400EternetMonitor.h"

ProtocolS7400EternetMonitor::ProtocolS7400EternetMonitor(int id)
    : ProtocolS7EthernetMonitorBase(id, 27)
{
}

bool ProtocolS7400EternetMonitor::tagPhysicalInfo(const UDRuntime::TagNode *, CmdOPType, AddrTypeInfo &info) const
{
    info = { 0, 0, 65536, 1 };
    return true;
}

int ProtocolS7400EternetMonitor::protocolId() const
{
    return 27;
}
