#ifndef PROTOCOLFX5UTCPBINARY_H
#define PROTOCOLFX5UTCPBINARY_H

#include "ProtocolFX5UTcpASCII.h"

// Mitsubishi FX5U over TCP with 3E binary frames of fixed layout (driver
// "Mitsubishi FX5U-ETHERNET(Binary)", protocolId 51): bit devices read and
// written in bit units, two points a byte.
class ProtocolFX5UTcpBinary : public ProtocolFX5UTcpASCII
{
public:
    explicit ProtocolFX5UTcpBinary(int id);

    int protocolId() const override;
    bool packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool flag) override;
    bool checkAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code) override;

protected:
    bool binary() const override { return true; }
};

#endif
