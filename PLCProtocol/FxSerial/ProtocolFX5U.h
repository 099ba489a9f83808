#ifndef PROTOCOLFX5U_H
#define PROTOCOLFX5U_H

#include "MonitorFrames.h"
#include "PieceWriteDevice.h"

#include <vector>

// Mitsubishi FX5U on a serial port (driver "Mitsubishi FX5U", protocolId
// 43): the MC protocol's 4C frame, format 1, in ASCII ("F9" frames with the
// station number). Bit areas are read in words; a frame carries at most 255
// points, and a write of several bits is one request per bit. An answer
// must echo the frame identifier and the station.
class ProtocolFX5U : public PieceWriteDevice
{
public:
    enum : int { ReadFrameSize = 33, BitFrameSize = 34, WriteAnswerSize = 11, MaxPoints = 255, EmptyReads = 4 };

    explicit ProtocolFX5U(int id);
    ~ProtocolFX5U() override;

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    int deviceType() const override;
    int protocolId() const override;
    bool packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool flag) override;
    int recvAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *buffer, int bufferSize) override;
    bool checkAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code) override;

private:
    static unsigned char *header(unsigned char *p, const char *command, unsigned station);
    static unsigned char *putDevice(unsigned char *p, int area, unsigned start);
    // The head of a word read or write of `points` units from `start`.
    static unsigned char *request(unsigned char *p, bool write, int area, unsigned start, int points,
                                  unsigned station);
    bool packBits(UDRuntime::AbstractCmd *cmd, int area, int start, int points, const unsigned char *data, int len);

    unsigned char m_frame[MonitorFrames::MaxRequest * 4];
    unsigned char m_data[MaxPoints * 4];
    std::vector<unsigned char> m_bitFrames;
};

#endif
