#ifndef FREEPROTOCOLDEVICE_H
#define FREEPROTOCOLDEVICE_H

#include "BlockFrameDevice.h"

// A connection without a tag protocol: it owns a transport whose bytes
// scripts send and receive themselves (raw traffic of the connection). Every
// protocol operation does nothing, so no tag of such a connection is ever
// planned or polled.
class FreeProtocolDevice : public UDRuntime::BlockFrameDevice
{
public:
    FreeProtocolDevice(int id, const QByteArray &driverName);
    ~FreeProtocolDevice() override;

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    bool makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out, bool flag) override;
    bool handleCmd(UDRuntime::CMDContainer &container) override;
    int protocolId() const override;
    void cmdResult(UDRuntime::AbstractCmd *cmd, UDRuntime::Error *error, unsigned char *answer,
                   int answerLen) override;
    bool packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool flag) override;
    int recvAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *buffer, int bufferSize) override;
    bool checkAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code) override;

    // The driver's legacy connection number.
    virtual int legacyType() const = 0;
};

#endif
