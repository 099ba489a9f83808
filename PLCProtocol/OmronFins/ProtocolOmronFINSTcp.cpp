/*
 * Exchanges binary FINS commands with a controller over a TCP stream, each frame led by "FINS" and
 * a length. handleCmd runs the node-address handshake whenever the connection is not marked as up,
 * and the handshake supplies the client node that packCmd writes as source address. Both the
 * handshake and recvAnswer read through receiveFrame, which closes the link when a frame is cut
 * short or too long for the buffer. checkAnswer matches an answer to its request by SID and
 * command, then advances the SID counter for the next exchange.
 */
#include "ProtocolOmronFINSTcp.h"

#include "AbstractCmd.h"
#include "CMDContainer.h"
#include "PhysicalDevice.h"

#include <cstring>

using UDRuntime::AbstractCmd;
using namespace FinsCodec;

namespace {

enum : int {
    Malformed = -17,
    Da1At = 20,
    Sa1At = 23,
    SidAt = 25,
    CommandAt = 26,
    EndAt = 28,
    FinsFrame = 2,
    NodeAddress = 1,
};

// High byte first. The casts come before the shifts because a byte of 128 or more shifted by 24
// would overflow an int.
quint32 get32(const unsigned char *p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}

void put32(unsigned char *p, quint32 v)
{
    p[0] = quint8(v >> 24);
    p[1] = quint8(v >> 16);
    p[2] = quint8(v >> 8);
    p[3] = quint8(v);
}

bool finsHead(const unsigned char *p, int len)
{
    return len >= 8 && std::memcmp(p, "FINS", 4) == 0;
}

} // namespace

ProtocolOmronFINSTcp::ProtocolOmronFINSTcp(int id)
    : ProtocolOmronFinsBase(id)
{
    std::memset(m_frame, 0, sizeof m_frame);
    std::memset(m_handshake, 0, sizeof m_handshake);
}

int ProtocolOmronFINSTcp::deviceType() const
{
    return 2;
}

int ProtocolOmronFINSTcp::protocolId() const
{
    return 18;
}

void ProtocolOmronFINSTcp::changeStationNum(AbstractCmd *cmd, unsigned char station)
{
    // The station is the source node SA1 here, and the frame has no checksum to renew.
    if (cmd && cmd->sendDataSize() > Sa1At)
        cmd->sendData()[Sa1At] = station;
}

// Reads one frame: 8 bytes for "FINS" and the length, then as many as the length says, so 12 gives
// 20 in all. Returns the bytes read, 0 when nothing came, or -1 on an error. A frame cut short
// closes the link, since its late rest would be taken for the start of the next.
int ProtocolOmronFINSTcp::receiveFrame(unsigned char *buffer, int bufferSize)
{
    UDRuntime::PhysicalDevice *link = physicalDevice();
    if (!link || !buffer || bufferSize < 8)
        return -1;
    int n = 0;
    int want = 8;
    // Each read is bounded by the link's time-out: a peer that stops mid-frame ends it.
    while (n < want) {
        const int got = link->read(buffer + n, want - n);
        if (got <= 0) {
            if (got < 0 || n > 0)
                link->close();
            return got < 0 ? -1 : (n > 0 ? n : 0);
        }
        n += got;
        if (n >= 8 && want == 8) {
            if (!finsHead(buffer, n))
                return n;
            const quint32 length = get32(buffer + 4);
            // Compared unsigned, so a huge length cannot turn negative and pass.
            if (length > quint32(bufferSize - 8)) {
                // Not ours to take in part: the stream is out of step.
                link->close();
                return n;
            }
            want = 8 + int(length);
        }
    }
    return n;
}

bool ProtocolOmronFINSTcp::handshake()
{
    UDRuntime::PhysicalDevice *link = physicalDevice();
    if (!link)
        return false;
    link->setTimeout(1, m_timeout);
    unsigned char request[HandshakeSize] = { 'F', 'I', 'N', 'S' };
    put32(request + 4, 12);
    if (link->write(request, HandshakeSize) != HandshakeSize) {
        link->close();
        return false;
    }
    const int n = receiveFrame(m_handshake, sizeof m_handshake);
    // The node-address answer: command 1, no error, client and server nodes.
    if (n < HandshakeAnswer || !finsHead(m_handshake, n) || int(get32(m_handshake + 4)) + 8 != n
        || get32(m_handshake + 8) != NodeAddress || get32(m_handshake + 12) != 0) {
        link->close();
        return false;
    }
    // Byte 19 is the low byte of the client node that the controller assigned; packCmd sends it as
    // SA1.
    m_stationNum = m_handshake[19];
    saveAnswerData(m_handshake, n);
    return true;
}

bool ProtocolOmronFINSTcp::handleCmd(UDRuntime::CMDContainer &c)
{
    if (!m_connected && !handshake()) {
        updateError(UDRuntime::Error(1, UDRuntime::Error::NoAnswer), &c);
        if (c.isOnceCmd() && isRuning())
            stampTags(c, c.operationType(), UDRuntime::Error(1, UDRuntime::Error::NoAnswer));
        return false;
    }
    // A false result clears m_connected, so the next command starts with a new handshake.
    m_connected = handleAddressed(c, Da1At);
    return m_connected;
}

bool ProtocolOmronFINSTcp::packCmd(AbstractCmd *cmd, const void *writeData, int writeLen, bool)
{
    if (!cmd)
        return false;
    const Block b = buildBody(cmd, writeData, writeLen);
    if (b.length <= 0)
        return false;
    const int total = TcpHead + HeaderSize + b.length;
    std::memcpy(m_frame, "FINS", 4);
    // The length leaves out the first 8 bytes: an 8-byte body makes 34 in total and 26 here.
    put32(m_frame + 4, quint32(total - 8));
    put32(m_frame + 8, FinsFrame);
    put32(m_frame + 12, 0);
    putHeader(m_frame + TcpHead, controllerNode(), quint8(m_stationNum), 0x00, quint8(m_sid));
    std::memcpy(m_frame + TcpHead + HeaderSize, m_body, size_t(b.length));
    cmd->setSendData(m_frame, total);
    cmd->setAckLen(AnswerFrame + b.answerData);
    return true;
}

int ProtocolOmronFINSTcp::recvAnswer(AbstractCmd *, unsigned char *buffer, int bufferSize)
{
    const int n = receiveFrame(buffer, bufferSize);
    if (n < 1) {
        if (UDRuntime::PhysicalDevice *link = physicalDevice())
            link->close();
        return -1;
    }
    return n;
}

bool ProtocolOmronFINSTcp::checkAnswer(AbstractCmd *cmd, unsigned char *answer, int len, int *code)
{
    if (!cmd || !answer || !code)
        return false;
    // Damaged or foreign answers are retried; an unknown end code is not.
    *code = Malformed;
    unsigned char *request = cmd->sendData();
    // The SID must equal the request's, which keeps a late answer to an earlier exchange from
    // being taken for this one.
    if (len < AnswerFrame || cmd->sendDataSize() < CommandAt + 2 || !finsHead(answer, len)
        || int(get32(answer + 4)) + 8 != len || get32(answer + 8) != FinsFrame || get32(answer + 12) != 0
        || answer[SidAt] != request[SidAt] || std::memcmp(answer + CommandAt, request + CommandAt, 2) != 0)
        return true;
    int result = 0;
    if (!checkEndCode(quint16(answer[EndAt] << 8 | answer[EndAt + 1]), &result)) {
        *code = result;
        return false;
    }
    if (result < 0) {
        *code = result;
        return true;
    }
    int stored = 0;
    if (cmd->operationType() != CmdOP_Write && request[CommandAt] == 0x01 && request[CommandAt + 1] == 0x01) {
        stored = storeData(cmd, answer, AnswerFrame, len, cmd->ackLen() - AnswerFrame, 1);
        if (stored < 0)
            return true;
    }
    // The next exchange of this frame carries a new SID.
    ++m_sid;
    // Patched into the packed frame, so it can be sent again without packing. The failure paths
    // return before this point, so they leave the SID as it was.
    request[SidAt] = quint8(m_sid);
    *code = stored;
    return true;
}
