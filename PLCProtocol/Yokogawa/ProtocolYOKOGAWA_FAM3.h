#ifndef PROTOCOLYOKOGAWA_FAM3_H
#define PROTOCOLYOKOGAWA_FAM3_H

#include "BlockFrameDevice.h"
#include "Fam3Text.h"

// Yokogawa FA-M3 personal-computer link commands on a serial line (driver
// "YOKOGAWA FA-M3 COM", protocolId 58); the CPU is the connection's
// "CpuNo." (1 when unset). A refusal or damaged answer fails the frame.
class ProtocolYOKOGAWA_FAM3 : public UDRuntime::BlockFrameDevice
{
public:
    explicit ProtocolYOKOGAWA_FAM3(int id);

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    int deviceType() const override;
    int protocolId() const override;
    bool makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out, bool flag) override;
    bool packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool flag) override;
    int recvAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *buffer, int bufferSize) override;
    bool checkAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code) override;

protected:
    ProtocolYOKOGAWA_FAM3(int id, bool tcp);

private:
    Fam3Text::Frame frameOf(const UDRuntime::AbstractCmd *cmd) const;

    bool m_tcp = false;
    unsigned char m_frame[Fam3Text::FrameSize];
    unsigned char m_data[2 * Fam3Text::MaxWords];
};

#endif
