/*
 * Declares the MP23xx variant of ProtocolYaskawaBase: its own area table, packing and answer
 * checks, with no fields added. The overrides work on the send data that packCmd leaves in the
 * command.
 */
#ifndef PROTOCOLYASKAWAUDP_H
#define PROTOCOLYASKAWAUDP_H

#include "ProtocolYaskawaBase.h"

// Yaskawa MP23xx controllers over UDP (driver "Yaskawa MP23XX", protocolId 55).
class ProtocolYaskawaUdp : public ProtocolYaskawaBase
{
public:
    explicit ProtocolYaskawaUdp(int id);

    int protocolId() const override;
    bool packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool flag) override;
    bool checkAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code) override;

protected:
    const Area *areaOf(int area) const override;
    bool matches(const UDRuntime::AbstractCmd *cmd, const unsigned char *answer, int len) const override;
};

#endif
