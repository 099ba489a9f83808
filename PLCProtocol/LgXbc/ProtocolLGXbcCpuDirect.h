#ifndef PROTOCOLLGXBCCPUDIRECT_H
#define PROTOCOLLGXBCCPUDIRECT_H

#include "BlockFrameDevice.h"

// LG XBM/XBC/XGK controllers through the CPU loader port (driver "LG XBM
// XBC XGK CPU DIRECT"): the text frames of LgXbcFrames on a serial line.
// It has no protocolId of its own; legacyType() gives the connection type.
class ProtocolLGXbcCpuDirect : public UDRuntime::BlockFrameDevice
{
public:
    explicit ProtocolLGXbcCpuDirect(int id);

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    int deviceType() const override;
    bool makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out, bool flag) override;
    void cmdResult(UDRuntime::AbstractCmd *cmd, UDRuntime::Error *error, unsigned char *answer,
                   int answerLen) override;
    bool packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool flag) override;
    int recvAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *buffer, int bufferSize) override;
    bool checkAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code) override;
    virtual int legacyType() const;

private:
    bool packBit(UDRuntime::AbstractCmd *cmd, int word, int bit, bool on);
    int readMore(unsigned char *buffer, int have, int want);

    unsigned char m_frame[2 * 1020 + 16];
    unsigned char m_data[1020];
};

#endif
