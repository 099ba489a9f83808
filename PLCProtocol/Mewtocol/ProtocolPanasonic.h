#ifndef PROTOCOLPANASONIC_H
#define PROTOCOLPANASONIC_H

#include "BlockFrameDevice.h"
#include "MewtocolText.h"

// Mewtocol command frames on a serial line (driver "Panasonic Mewtocol",
// protocolId 15). A bit written into a contact area is one set/reset
// command; blocks are cut at planning to what one answer carries.
class ProtocolPanasonic : public UDRuntime::BlockFrameDevice
{
public:
    explicit ProtocolPanasonic(int id);

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    int deviceType() const override;
    int protocolId() const override;
    bool makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out, bool flag) override;
    bool packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool flag) override;
    int recvAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *buffer, int bufferSize) override;
    bool checkAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code) override;

private:
    unsigned char m_frame[MewtocolText::FrameSize];
    unsigned char m_data[2 * MewtocolText::MaxWords];
};

#endif
