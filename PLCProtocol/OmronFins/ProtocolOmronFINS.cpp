#include "ProtocolOmronFINS.h"

#include "AbstractCmd.h"
#include "PhysicalDevice.h"
#include "RuntimeUnifiedDevices.h"

#include <cstring>

using UDRuntime::AbstractCmd;
using namespace FinsCodec;

namespace {

enum : int { Malformed = -17, EmptyReadsAllowed = 5 };

// "@", unit, "FA", response wait, then the header.
const int kHeaderAt = 6;
const int kCommandAt = kHeaderAt + 2 * HeaderSize;

unsigned char *putUnit(unsigned char *p, unsigned station)
{
    *p++ = quint8('0' + station / 10 % 10);
    *p++ = quint8('0' + station % 10);
    return p;
}

} // namespace

ProtocolOmronFINS::ProtocolOmronFINS(int id)
    : ProtocolOmronFinsBase(id)
{
    std::memset(m_frame, 0, sizeof m_frame);
}

int ProtocolOmronFINS::deviceType() const
{
    return 1;
}

int ProtocolOmronFINS::protocolId() const
{
    return 17;
}

void ProtocolOmronFINS::changeStationNum(AbstractCmd *cmd, unsigned char station)
{
    if (!cmd || cmd->sendDataSize() < kCommandAt + 4)
        return;
    unsigned char *frame = cmd->sendData();
    unsigned char unit[2];
    putUnit(unit, station);
    if (frame[1] == unit[0] && frame[2] == unit[1])
        return;
    frame[1] = unit[0];
    frame[2] = unit[1];
    const int fcsAt = cmd->sendDataSize() - 4;
    putHex(frame + fcsAt, fcs(frame, fcsAt), 2);
    if (UDRuntime::UnifiedDevices *manager = UDRuntime::UnifiedDevices::current())
        manager->sleep(10);
}

bool ProtocolOmronFINS::packCmd(AbstractCmd *cmd, const void *writeData, int writeLen, bool)
{
    if (!cmd)
        return false;
    const bool oneBit = cmd->operationType() == CmdOP_WriteBit && cmd->area >= 32 && cmd->area <= 36;
    if (oneBit)
        cmd->setOperationType(CmdOP_Write);
    const Block b = buildBody(cmd, writeData, writeLen, oneBit);
    if (b.length <= 0)
        return false;
    unsigned char *p = m_frame;
    *p++ = '@';
    p = putUnit(p, unsigned(m_stationNum) & 0xFF);
    *p++ = 'F';
    *p++ = 'A';
    *p++ = '0';
    unsigned char header[HeaderSize];
    putHeader(header, 0x00, 0x00, 0xFC, 0x00);
    for (int i = 0; i < HeaderSize; ++i)
        p = putHex(p, header[i], 2);
    for (int i = 0; i < b.length; ++i)
        p = putHex(p, m_body[i], 2);
    const int fcsAt = int(p - m_frame);
    p = putHex(p, fcs(m_frame, fcsAt), 2);
    *p++ = '*';
    *p++ = '\r';
    const int answer = AnswerFrame + 2 * b.answerData;
    if (answer > AnswerBufferSize)
        return false;
    cmd->setSendData(m_frame, int(p - m_frame));
    cmd->setAckLen(answer);
    return true;
}

int ProtocolOmronFINS::recvAnswer(AbstractCmd *cmd, unsigned char *buffer, int bufferSize)
{
    UDRuntime::PhysicalDevice *line = physicalDevice();
    if (!line || !buffer || bufferSize <= 0)
        return -1;
    const int want = std::min(cmd && cmd->ackLen() > 0 ? cmd->ackLen() : bufferSize, bufferSize);
    int n = 0;
    int empty = 0;
    while (n < want) {
        const int got = line->read(buffer + n, want - n);
        if (got < 0)
            return n > 0 ? n : got;
        if (got == 0) {
            if (++empty >= EmptyReadsAllowed)
                break;
            continue;
        }
        n += got;
        // An answer that ends early (an error answer carries no data) is whole at CR.
        if (buffer[n - 1] == '\r' && n >= AnswerFrame)
            break;
    }
    return n;
}

bool ProtocolOmronFINS::checkAnswer(AbstractCmd *cmd, unsigned char *answer, int len, int *code)
{
    if (!cmd || !answer || !code)
        return false;
    // Damaged or foreign answers are retried; an unknown end code is not.
    *code = Malformed;
    const unsigned char *request = cmd->sendData();
    if (len < AnswerFrame || cmd->sendDataSize() < kCommandAt + 4 || answer[0] != '@' || answer[len - 2] != '*'
        || answer[len - 1] != '\r')
        return true;
    unsigned sum = 0;
    if (!hexValue(answer + len - 4, 2, &sum) || sum != fcs(answer, len - 4))
        return true;
    // The addressed unit's answer to this very command.
    if (answer[1] != request[1] || answer[2] != request[2] || answer[3] != 'F' || answer[4] != 'A'
        || std::memcmp(answer + 27, request + kCommandAt, 4) != 0)
        return true;
    unsigned end = 0;
    if (!hexValue(answer + 31, 4, &end))
        return true;
    int result = 0;
    if (!checkEndCode(quint16(end), &result)) {
        *code = result;
        return false;
    }
    if (result < 0) {
        *code = result;
        return true;
    }
    if (cmd->operationType() == CmdOP_Write || std::memcmp(request + kCommandAt, "0101", 4) != 0) {
        *code = 0;
        return true;
    }
    const int stored = storeData(cmd, answer, 35, len - 4, cmd->ackLen() - AnswerFrame, 2);
    if (stored < 0)
        return true;
    *code = stored;
    return true;
}
