#ifndef PROTOCOLS7_200_SMART_H
#define PROTOCOLS7_200_SMART_H

#include "ProtocolPpiBase.h"

// Siemens S7-200 SMART on the PPI port (driver "SIEMENS_S7_200_SMART",
// protocolId 49). It takes any byte as the acknowledgement, polls up to
// seven times, and toggles the poll's function code (0x5C, 0x7C) when the
// controller keeps answering the poll with 0xE5.
class ProtocolS7_200_smart : public ProtocolPpiBase
{
public:
    enum : int { AckTries = 2, Polls = 7 };

    explicit ProtocolS7_200_smart(int id);

    int protocolId() const override;

protected:
    void prepareTransaction(UDRuntime::AbstractCmd *frame) override;
    bool waitForAck() override;
    int pollForAnswer(UDRuntime::AbstractCmd *frame) override;
};

#endif
