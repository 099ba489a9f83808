#ifndef PROTOCOLSOHO_H
#define PROTOCOLSOHO_H

#include "BlockFrameDevice.h"

// SOHO controllers on a serial line (driver "SOHO"): the DLE-framed frames of
// SohoFrames. It has no protocolId of its own; legacyType() gives the
// connection type.
class ProtocolSOHO : public UDRuntime::BlockFrameDevice
{
public:
    explicit ProtocolSOHO(int id);

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    int deviceType() const override;
    bool makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out, bool flag) override;
    bool packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool flag) override;
    int recvAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *buffer, int bufferSize) override;
    bool checkAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code) override;
    virtual int legacyType() const;
    // Position of the first DLE STX pair, else len.
    virtual int findFrameStart(const unsigned char *buffer, int len) const;

private:
    int readUpTo(unsigned char *buffer, int have, int want);

    unsigned char m_frame[2 * (10 + 4 * 62)];
};

#endif
