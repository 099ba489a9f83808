#ifndef PROTOCOLMONITORG3M_H
#define PROTOCOLMONITORG3M_H

#include "ProtocolMonitorBase.h"

// The maker's G3M on the monitor protocol (driver "Velantra G3m", protocolId 5).
class ProtocolMonitorG3M : public ProtocolMonitorBase
{
public:
    explicit ProtocolMonitorG3M(int id);

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    int protocolId() const override;
};

#endif
