#ifndef PROTOCOLS7_200SMART_ETERNETMONITOR_H
#define PROTOCOLS7_200SMART_ETERNETMONITOR_H

#include "ProtocolS7EthernetMonitorBase.h"

// Siemens S7-200 SMART over ISO-on-TCP: connection type OP, slot 1; I, Q, M and V (DB 1) only, strings without the S7 header.
class ProtocolS7_200SMART_EternetMonitor : public ProtocolS7EthernetMonitorBase
{
public:
    explicit ProtocolS7_200SMART_EternetMonitor(int id);

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    int protocolId() const override;
};

#endif
