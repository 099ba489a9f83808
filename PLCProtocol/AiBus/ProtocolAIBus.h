#ifndef PROTOCOLAIBUS_H
#define PROTOCOLAIBUS_H

#include "BlockFrameDevice.h"

// Yudian AI-series instruments on the AI bus (driver "YUDIAN AIBus",
// protocolId 56): one parameter a frame; each answer carries PV, SV, MV,
// the alarm status and the parameter asked, under a check value.
class ProtocolAIBus : public UDRuntime::BlockFrameDevice
{
public:
    explicit ProtocolAIBus(int id);

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    int deviceType() const override;
    int protocolId() const override;
    bool makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out, bool flag) override;
    bool packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool flag) override;
    int recvAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *buffer, int bufferSize) override;
    bool checkAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code) override;

private:
    unsigned char m_frame[8];
};

#endif
