/*
 * Carries one FINS block per datagram and judges what comes back. packCmd joins a header to the
 * body the base class builds and stores the expected answer length in the command. checkAnswer
 * takes the expected data size from that length again, so both must count the same 14 frame bytes.
 * handleCmd has the controller's node written into frames already packed before they are sent, and
 * keeps the result as the connection state.
 */
#include "ProtocolOmronFINSUdp.h"

#include "AbstractCmd.h"
#include "CMDContainer.h"
#include "PhysicalDevice.h"

#include <cstring>

using UDRuntime::AbstractCmd;
using namespace FinsCodec;

namespace {

enum : int { Malformed = -17, Da1At = 4, Sa1At = 7, SidAt = 9, CommandAt = 10, EndAt = 12 };

} // namespace

ProtocolOmronFINSUdp::ProtocolOmronFINSUdp(int id)
    : ProtocolOmronFinsBase(id)
{
    std::memset(m_frame, 0, sizeof m_frame);
}

int ProtocolOmronFINSUdp::deviceType() const
{
    return 3;
}

int ProtocolOmronFINSUdp::protocolId() const
{
    return 61;
}

void ProtocolOmronFINSUdp::changeStationNum(AbstractCmd *cmd, unsigned char station)
{
    if (cmd && cmd->sendDataSize() > Sa1At)
        cmd->sendData()[Sa1At] = station;
}

bool ProtocolOmronFINSUdp::handleCmd(UDRuntime::CMDContainer &c)
{
    m_connected = handleAddressed(c, Da1At);
    return m_connected;
}

bool ProtocolOmronFINSUdp::packCmd(AbstractCmd *cmd, const void *writeData, int writeLen, bool)
{
    if (!cmd)
        return false;
    const Block b = buildBody(cmd, writeData, writeLen);
    if (b.length <= 0)
        return false;
    putHeader(m_frame, controllerNode(), quint8(m_stationNum), 0x00, 0x00);
    std::memcpy(m_frame + HeaderSize, m_body, size_t(b.length));
    cmd->setSendData(m_frame, HeaderSize + b.length);
    // The 14 bytes before the data are the header up to byte 9, the command at 10 and 11 and the
    // end code at 12 and 13.
    cmd->setAckLen(AnswerFrame + b.answerData);
    return true;
}

int ProtocolOmronFINSUdp::recvAnswer(AbstractCmd *, unsigned char *buffer, int bufferSize)
{
    UDRuntime::PhysicalDevice *link = physicalDevice();
    if (!link || !buffer || bufferSize <= 0)
        return -1;
    // A datagram arrives whole, so one read takes the answer and no loop gathers pieces.
    return link->read(buffer, bufferSize);
}

bool ProtocolOmronFINSUdp::checkAnswer(AbstractCmd *cmd, unsigned char *answer, int len, int *code)
{
    if (!cmd || !answer || !code)
        return false;
    // Damaged or foreign answers are retried; an unknown end code is not.
    *code = Malformed;
    const unsigned char *request = cmd->sendData();
    if (len < AnswerFrame || cmd->sendDataSize() < CommandAt + 2 || answer[SidAt] != request[SidAt]
        || std::memcmp(answer + CommandAt, request + CommandAt, 2) != 0)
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
    if (cmd->operationType() == CmdOP_Write || request[CommandAt] != 0x01 || request[CommandAt + 1] != 0x01) {
        *code = 0;
        return true;
    }
    // Data of another size gives -1 and leaves the code at Malformed, so the caller gets true with
    // a negative code.
    const int stored = storeData(cmd, answer, AnswerFrame, len, cmd->ackLen() - AnswerFrame, 1);
    if (stored < 0)
        return true;
    *code = stored;
    return true;
}
