#ifndef PROTOCOLMONITORG5M_H
#define PROTOCOLMONITORG5M_H

#include "BlockFrameDevice.h"

// The G5M controllers' monitor protocol over TCP: one bit-addressed
// memory read and written in frames of a 22-byte little-endian header.
// An answer must be as long as its request asks, echo the request's
// address and bit count and carry the command's answer code.
class ProtocolMonitorG5M : public UDRuntime::BlockFrameDevice
{
public:
    enum : int { HeaderLength = 22, WriteAnswerLength = 9 };

    explicit ProtocolMonitorG5M(int id) : UDRuntime::BlockFrameDevice(id) {}

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    int deviceType() const override { return 2; }
    int protocolId() const override;
    bool packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool flag) override;
    int recvAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *buffer, int bufferSize) override;
    bool checkAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code) override;
};

#endif
