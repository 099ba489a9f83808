#ifndef PROTOCOLFX3U_H
#define PROTOCOLFX3U_H

#include "ProtocolMitsubishiMonitorBase.h"

// Mitsubishi FX3U on its programming port (driver "Mitsubishi FX3U", protocolId 42).
class ProtocolFX3U : public ProtocolMitsubishiMonitorBase
{
public:
    explicit ProtocolFX3U(int id);

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    int protocolId() const override;
};

#endif
