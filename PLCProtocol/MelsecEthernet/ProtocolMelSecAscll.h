#ifndef PROTOCOLMELSECASCLL_H
#define PROTOCOLMELSECASCLL_H

#include "ProtocolMelSecTcp.h"

// Mitsubishi MELSEC-Q/L over TCP with 3E ASCII frames (driver
// "Mitsubishi MelSec-Q\L(ASCII)", protocolId 37).
class ProtocolMelSecAscll : public ProtocolMelSecTcp
{
public:
    explicit ProtocolMelSecAscll(int id);

    int protocolId() const override;
    McFrameCodec *codec() override;
};

#endif
