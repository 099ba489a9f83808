#ifndef PROTOCOLFX2N_H
#define PROTOCOLFX2N_H

#include "ProtocolMitsubishiMonitorBase.h"

// Mitsubishi FX2N on its programming port (driver "Mitsubishi FX2N", protocolId 41).
class ProtocolFX2N : public ProtocolMitsubishiMonitorBase
{
public:
    explicit ProtocolFX2N(int id);

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    int protocolId() const override;
};

#endif
