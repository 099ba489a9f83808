#ifndef PROTOCOLOMRONFINSTCP_H
#define PROTOCOLOMRONFINSTCP_H

#include "ProtocolOmronFinsBase.h"

#include <atomic>

// FINS/TCP (driver "Omron FINS TCP", protocolId 18). A link starts with the
// node-address handshake: the node the controller assigns becomes the
// station number and SA1. Any failed container repeats the handshake. An
// answer is read as its 8-byte head and then exactly its length, so an
// answer split by the network is one answer; it must carry the request's
// SID and command. Each good answer moves the SID on.
class ProtocolOmronFINSTcp : public ProtocolOmronFinsBase
{
public:
    enum : int {
        TcpHead = 16,
        AnswerFrame = 30,
        HandshakeSize = 20,
        HandshakeAnswer = 24,
        FrameSize = TcpHead + FinsCodec::HeaderSize + FinsCodec::MaxBody,
    };

    explicit ProtocolOmronFINSTcp(int id);

    void changeStationNum(UDRuntime::AbstractCmd *cmd, unsigned char station) override;
    int deviceType() const override;
    int protocolId() const override;
    bool handleCmd(UDRuntime::CMDContainer &container) override;
    bool packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool flag) override;
    int recvAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *buffer, int bufferSize) override;
    bool checkAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code) override;

    bool isConnected() const { return m_connected; }
    quint16 sid() const { return m_sid; }

private:
    bool handshake();
    // One FINS/TCP frame: the head, then exactly its length; 0 for none.
    int receiveFrame(unsigned char *buffer, int bufferSize);

    unsigned char m_frame[FrameSize];
    unsigned char m_handshake[100];
    // Counted on the polling thread, read where blocks are planned (any
    // thread); each request gets its own number again before it is sent.
    std::atomic<quint16> m_sid{ 0 };
    bool m_connected = false;
};

#endif
