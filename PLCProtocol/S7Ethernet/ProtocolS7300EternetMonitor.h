#ifndef PROTOCOLS7300ETERNETMONITOR_H
#define PROTOCOLS7300ETERNETMONITOR_H

#include "ProtocolS7EthernetMonitorBase.h"

// Siemens S7-300 over ISO-on-TCP: connection type basic, CPU in rack 0, slot 2.
class ProtocolS7300EternetMonitor : public ProtocolS7EthernetMonitorBase
{
public:
    explicit ProtocolS7300EternetMonitor(int id);

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    int protocolId() const override;
};

#endif
