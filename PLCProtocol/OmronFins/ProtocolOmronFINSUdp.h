#ifndef PROTOCOLOMRONFINSUDP_H
#define PROTOCOLOMRONFINSUDP_H

#include "ProtocolOmronFinsBase.h"

// FINS over UDP (driver "Omron FINS UDP", protocolId 61): the header, the
// command and its parameters in one datagram. DA1 is the controller's node,
// SA1 the station number. An answer must carry the request's SID and command.
class ProtocolOmronFINSUdp : public ProtocolOmronFinsBase
{
public:
    enum : int { AnswerFrame = 14, FrameSize = FinsCodec::HeaderSize + FinsCodec::MaxBody };

    explicit ProtocolOmronFINSUdp(int id);

    void changeStationNum(UDRuntime::AbstractCmd *cmd, unsigned char station) override;
    int deviceType() const override;
    int protocolId() const override;
    bool handleCmd(UDRuntime::CMDContainer &container) override;
    bool packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool flag) override;
    int recvAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *buffer, int bufferSize) override;
    bool checkAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code) override;

    bool isConnected() const { return m_connected; }

private:
    unsigned char m_frame[FrameSize];
    bool m_connected = false;
};

#endif
