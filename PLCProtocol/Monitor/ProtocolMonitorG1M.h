#ifndef PROTOCOLMONITORG1M_H
#define PROTOCOLMONITORG1M_H

#include "ProtocolMonitorBase.h"

// The maker's G1M on the monitor protocol (driver "Velantra G1m", protocolId 2).
class ProtocolMonitorG1M : public ProtocolMonitorBase
{
public:
    explicit ProtocolMonitorG1M(int id);

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    int protocolId() const override;
};

#endif
