/*
 * Sends a frame's 32-bit start as the whole request, then reads back the answer length that
 * packCmd stored in the command, accepting whatever number of bytes arrives.
 */
#include "EchoBlockDevice.h"

#include "AbstractCmd.h"
#include "PhysicalDevice.h"

EchoBlockDevice::EchoBlockDevice(int id) : BlockFrameDevice(id)
{
    setProperty("readCount", 140);
    setProperty("writeCount", 140);
    setProperty("interval", 5);
    setProperty("timeout", 10);
    setProperty("resendCounts", 1);
}

bool EchoBlockDevice::tagPhysicalInfo(const UDRuntime::TagNode *, CmdOPType, AddrTypeInfo &info) const
{
    info.unitSize = 2;
    return true;
}

bool EchoBlockDevice::packCmd(UDRuntime::AbstractCmd *cmd, const void *, int, bool)
{
    const quint32 start = cmd->start;
    cmd->setSendData(&start, sizeof(start));
    // With a unitSize of 2 and a count of 10 this is 20 bytes; recvAnswer caps it at its buffer
    // size.
    cmd->setAckLen(cmd->unitSize * cmd->count);
    return true;
}

int EchoBlockDevice::recvAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *buffer, int bufferSize)
{
    return physicalDevice()->read(buffer, qMin(cmd->ackLen(), bufferSize));
}

bool EchoBlockDevice::checkAnswer(UDRuntime::AbstractCmd *, unsigned char *, int len, int *code)
{
    *code = len;
    return true;
}
