#ifndef PROTOCOLS7_1200ETERNETMONITOR_H
#define PROTOCOLS7_1200ETERNETMONITOR_H

#include "ProtocolS7EthernetMonitorBase.h"

// Siemens S7-1200 over ISO-on-TCP: connection type OP, CPU in rack 0, slot 1.
class ProtocolS7_1200EternetMonitor : public ProtocolS7EthernetMonitorBase
{
public:
    explicit ProtocolS7_1200EternetMonitor(int id);

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    int protocolId() const override;
};

#endif
