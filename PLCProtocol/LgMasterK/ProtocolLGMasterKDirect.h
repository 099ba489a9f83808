#ifndef PROTOCOLLGMASTERKDIRECT_H
#define PROTOCOLLGMASTERKDIRECT_H

#include "BlockFrameDevice.h"
#include "MasterKText.h"

// LG Master-K controllers through the loader port (driver "LG Master-K
// Direct", protocolId 57): "rM"/"wM" byte reads and writes, and a bit of a
// word set or reset in one "oM"/"nM" frame. NAK answers fail at once.
// A tag's byteOrder describes how the controller holds the value: writes are
// put into that order and reads taken back out of it (setReadsInTagOrder),
// since nothing above the driver reorders device tags.
class ProtocolLGMasterKDirect : public UDRuntime::BlockFrameDevice
{
public:
    explicit ProtocolLGMasterKDirect(int id);

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    int deviceType() const override;
    int protocolId() const override;
    bool makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out, bool flag) override;
    bool packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool flag) override;
    int recvAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *buffer, int bufferSize) override;
    bool checkAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code) override;

private:
    unsigned char m_frame[MasterKText::FrameSize];
    unsigned char m_data[MasterKText::MaxBytes];
};

#endif
