#ifndef PROTOCOLFATEK_H
#define PROTOCOLFATEK_H

#include "BlockFrameDevice.h"
#include "FatekText.h"

// FATEK FBs ASCII protocol on a serial line (driver "FATEK Fbs",
// protocolId 44): commands 46 (read), 47 (write registers) and 42 (one
// point). An error flag, a foreign or damaged answer fails the frame at once.
class ProtocolFATEK : public UDRuntime::BlockFrameDevice
{
public:
    explicit ProtocolFATEK(int id);

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    int deviceType() const override;
    int protocolId() const override;
    bool makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out, bool flag) override;
    bool packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool flag) override;
    int recvAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *buffer, int bufferSize) override;
    bool checkAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code) override;

private:
    unsigned char m_frame[FatekText::FrameSize];
    unsigned char m_data[4 * FatekText::MaxWords];
};

#endif
