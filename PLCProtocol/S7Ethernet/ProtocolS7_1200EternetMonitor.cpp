/*
 * Passes device kind 28 to the base driver and gives tags of any area the same range, 65536
 * one-byte units.
 */
#include "ProtocolS7_1200EternetMonitor.h"

ProtocolS7_1200EternetMonitor::ProtocolS7_1200EternetMonitor(int id)
    : ProtocolS7EthernetMonitorBase(id, 28)
{
}

bool ProtocolS7_1200EternetMonitor::tagPhysicalInfo(const UDRuntime::TagNode *, CmdOPType, AddrTypeInfo &info) const
{
    info = { 0, 0, 65536, 1 };
    return true;
}

int ProtocolS7_1200EternetMonitor::protocolId() const
{
    return 28;
}
