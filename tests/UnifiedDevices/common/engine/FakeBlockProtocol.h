#ifndef FAKEBLOCKPROTOCOL_H
#define FAKEBLOCKPROTOCOL_H

#include "BlockFrameDevice.h"

#include <QByteArray>

// A tiny protocol on the engine. Areas: 1 words (unit 2), 2 bits, 3 bytes.
// Frame: op ('R' read, 'W' write, 'B' bit write), area, start (LE32),
// count (LE16), bit, then the write data.
// Answer: 0x00 + data = good; 0xEE n = device error n (retried);
// 0xBB n = refused with code -n; 0xCC lo hi + data = good, claiming lo|hi<<8 data bytes.
class FakeBlockProtocol : public UDRuntime::BlockFrameDevice
{
public:
    enum { FrameHeader = 9 };

    explicit FakeBlockProtocol(int id = 7) : BlockFrameDevice(id) {}

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    int protocolId() const override { return protocolNumber; }
    bool packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool flag) override;
    int recvAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *buffer, int bufferSize) override;
    bool checkAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code) override;

    int protocolNumber = -1;
    int packsBeforeFailure = -1;   // < 0: never fail
    int packs = 0;
};

#endif
