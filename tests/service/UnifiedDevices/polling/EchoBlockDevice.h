#ifndef ECHOBLOCKDEVICE_H
#define ECHOBLOCKDEVICE_H

#include "BlockFrameDevice.h"

// The block-frame engine over a line that answers every frame with as many
// bytes as the frame asks for: a word area, each frame carries its start.
class EchoBlockDevice : public UDRuntime::BlockFrameDevice
{
public:
    explicit EchoBlockDevice(int id);

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    bool packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool flag) override;
    int recvAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *buffer, int bufferSize) override;
    bool checkAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code) override;
};

#endif
