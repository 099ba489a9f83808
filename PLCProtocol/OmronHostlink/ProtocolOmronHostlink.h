#ifndef PROTOCOLOMRONHOSTLINK_H
#define PROTOCOLOMRONHOSTLINK_H

#include "BlockFrameDevice.h"

// Omron Host Link C-mode commands on a serial line (driver "Omron Hostlink",
// protocolId 19): "@", unit, "R" or "W" and the area's letter, the address
// in four decimal digits, the word count or the words, FCS, "*", CR. Blocks
// are cut at planning to what the count field and one answer carry.
class ProtocolOmronHostlink : public UDRuntime::BlockFrameDevice
{
public:
    enum : int { MaxWords = 255, ReadFrame = 17, AnswerFrame = 11, FrameSize = 13 + 4 * MaxWords };

    explicit ProtocolOmronHostlink(int id);

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    int deviceType() const override;
    int protocolId() const override;
    bool makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out, bool flag) override;
    bool packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool flag) override;
    int recvAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *buffer, int bufferSize) override;
    bool checkAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code) override;

private:
    unsigned char m_frame[FrameSize];
    unsigned char m_data[2 * MaxWords];
};

#endif
