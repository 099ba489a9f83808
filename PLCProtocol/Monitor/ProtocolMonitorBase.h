#ifndef PROTOCOLMONITORBASE_H
#define PROTOCOLMONITORBASE_H

#include "MonitorFrames.h"
#include "PieceWriteDevice.h"

#include <vector>

// The maker's monitor protocol on the programming port of its small PLCs:
// STX, a command with hex fields, ETX and a two-digit sum; reads ("E00"),
// word writes ("E10") and bit set and reset ("E7", "E8"). The devices supply
// their area tables; the engine plans, retries and scatters.
//
// Frames are planned small enough for the one-byte count field (254 bytes),
// and a write of several bits goes out as one set or reset per bit.
class ProtocolMonitorBase : public PieceWriteDevice
{
public:
    enum : int { ReadFrameSize = 13, BitFrameSize = 10 };

    ~ProtocolMonitorBase() override;

    bool packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool flag) override;
    int recvAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *buffer, int bufferSize) override;
    bool checkAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code) override;
    int deviceType() const override;

protected:
    explicit ProtocolMonitorBase(int id);

    // The area read and written with the variant commands "E06" and "E16".
    virtual int variantArea() const { return 46; }
    // Whether an area is one register at its protocol address.
    virtual bool singleRegister(int area) const { Q_UNUSED(area); return false; }
    // Whether the inputs (area 33) take bit writes.
    virtual bool inputsWritable() const { return false; }
    // Whether an empty read sends ENQ to bring the PLC's port back in step.
    virtual bool enquireOnSilence() const { return true; }

private:
    unsigned char m_frame[MonitorFrames::MaxRequest];
    std::vector<unsigned char> m_bitFrames;
};

#endif
