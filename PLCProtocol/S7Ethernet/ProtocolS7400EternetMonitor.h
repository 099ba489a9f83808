#ifndef PROTOCOLS7400ETERNETMONITOR_H
#define PROTOCOLS7400ETERNETMONITOR_H

#include "ProtocolS7EthernetMonitorBase.h"

// Siemens S7-400 over ISO-on-TCP: connection type basic, CPU in rack 0, slot 3.
class ProtocolS7400EternetMonitor : public ProtocolS7EthernetMonitorBase
{
public:
    explicit ProtocolS7400EternetMonitor(int id);

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    int protocolId() const override;
};

#endif
