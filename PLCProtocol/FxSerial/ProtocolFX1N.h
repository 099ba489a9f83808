#ifndef PROTOCOLFX1N_H
#define PROTOCOLFX1N_H

#include "MonitorFrames.h"
#include "PieceWriteDevice.h"

#include <vector>

// Mitsubishi FX1N on its programming port (driver "Mitsubishi FX1N",
// protocolId 40): reads "0" (area 32 with "E06"), word writes "1", forces
// "7" and "8", each STX ... ETX with a two-digit sum. Frames are held to the
// one-byte count field; a write of several bits is one force per bit.
class ProtocolFX1N : public PieceWriteDevice
{
public:
    enum : int { ReadFrameSize = 11, WideReadFrameSize = 13, ForceFrameSize = 9 };

    explicit ProtocolFX1N(int id);
    ~ProtocolFX1N() override;

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    int deviceType() const override;
    int protocolId() const override;
    bool packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool flag) override;
    int recvAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *buffer, int bufferSize) override;
    bool checkAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code) override;

private:
    unsigned char m_frame[MonitorFrames::MaxRequest];
    unsigned char m_data[MonitorFrames::MaxFrameBytes + 2];
    std::vector<unsigned char> m_bitFrames;
};

#endif
