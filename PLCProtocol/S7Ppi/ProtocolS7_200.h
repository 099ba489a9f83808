#ifndef PROTOCOLS7_200_H
#define PROTOCOLS7_200_H

#include "ProtocolPpiBase.h"

// Siemens S7-200 on the PPI port (driver "SIEMENS_S7_200", protocolId 20).
// Its exchange waits at least 40 ms for the acknowledgement and raises a
// "responseDelay" below 30 ms to 30 for good.
class ProtocolS7_200 : public ProtocolPpiBase
{
public:
    enum : int { MinResponseDelay = 30, AckWaitMs = 40 };

    explicit ProtocolS7_200(int id);

    int protocolId() const override;

protected:
    void prepareTransaction(UDRuntime::AbstractCmd *frame) override;
    bool waitForAck() override;
    int pollForAnswer(UDRuntime::AbstractCmd *frame) override;
};

#endif
