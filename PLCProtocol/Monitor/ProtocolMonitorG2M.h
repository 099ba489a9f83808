#ifndef PROTOCOLMONITORG2M_H
#define PROTOCOLMONITORG2M_H

#include "ProtocolMonitorBase.h"

// The maker's G2M on the monitor protocol (driver "Velantra G2m", protocolId 3).
class ProtocolMonitorG2M : public ProtocolMonitorBase
{
public:
    explicit ProtocolMonitorG2M(int id);

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    int protocolId() const override;
};

#endif
