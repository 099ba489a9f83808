/*
 * Speaks Host Link as text: a command becomes decimal and hex characters closed by a check sum,
 * and the answer is read, verified and decoded in place. packCmd stores the exact answer length in
 * the command; recvAnswer reads up to that length and checkAnswer insists on it for reads. Faults
 * in an answer are reported as true with a negative code, while good ones give the number of data
 * bytes, or 0 for a write. The frame buffer is reused by each packed command, which is why the
 * bytes are handed to the command at once.
 */
#include "ProtocolOmronHostlink.h"

#include "AbstractCmd.h"
#include "CMDContainer.h"
#include "FinsCodec.h"
#include "PhysicalDevice.h"
#include "TagNode.h"

#include <algorithm>
#include <cstring>

using UDRuntime::AbstractCmd;
using FinsCodec::fcs;
using FinsCodec::hexValue;
using FinsCodec::hexWords;
using FinsCodec::putHex;

namespace {

enum : int { TooShort = -1, Refused = -2, Damaged = -3, EmptyReadsAllowed = 5 };

struct HostlinkArea
{
    char letter;
    int elements;
};

const HostlinkArea kAreas[] = {
    { 'R', 4096 },    // 36 IR/CIO
    { 'H', 1536 },    // 37 HR
    { 'L', 4096 },    // 38 LR
    { 'J', 4096 },    // 39 AR
    { 'C', 4096 },    // 40 timer/counter PV
    { 'D', 32768 },   // 41 DM
};

// The table is indexed by area code less 36, so its rows must stay in code order without gaps.
// Other codes give null.
const HostlinkArea *areaOf(int area)
{
    return area >= 36 && area <= 41 ? &kAreas[area - 36] : nullptr;
}

// Fills the field from its last digit backwards, which pads with zeros: 12 in four digits becomes
// "0012".
unsigned char *putDecimal(unsigned char *p, unsigned value, int digits)
{
    for (int i = digits - 1; i >= 0; --i) {
        p[i] = quint8('0' + value % 10);
        value /= 10;
    }
    return p + digits;
}

} // namespace

ProtocolOmronHostlink::ProtocolOmronHostlink(int id)
    : UDRuntime::BlockFrameDevice(id)
{
    std::memset(m_frame, 0, sizeof m_frame);
    std::memset(m_data, 0, sizeof m_data);
    // An answer is read to its CR and must have the exact length asked for:
    // a good one leaves nothing behind on the line.
    setFlushesAfterFailuresOnly(true);
}

bool ProtocolOmronHostlink::tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType, AddrTypeInfo &info) const
{
    const HostlinkArea *a = tag ? areaOf(tag->area) : nullptr;
    if (!a)
        return false;
    info.hmiStart = 0;
    info.protocolStart = 0;
    info.elementCount = a->elements;
    info.unitSize = 2;
    return true;
}

int ProtocolOmronHostlink::deviceType() const
{
    return 1;
}

int ProtocolOmronHostlink::protocolId() const
{
    return 19;
}

bool ProtocolOmronHostlink::makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out,
                                    bool flag)
{
    // The count field and the receive buffer hold at most 255 words a frame.
    return makeCmdCapped(info, out, flag, MaxWords);
}

bool ProtocolOmronHostlink::packCmd(AbstractCmd *cmd, const void *writeData, int writeLen, bool)
{
    UDRuntime::CMDContainer *c = cmd ? cmd->cmdContainer() : nullptr;
    if (!c || c->tagsCount() == 0 || !c->tagAt(0))
        return false;
    AddrTypeInfo info;
    const HostlinkArea *a = areaOf(int(cmd->area));
    if (!a || !tagPhysicalInfo(c->tagAt(0), cmd->operationType(), info) || int(cmd->start) >= a->elements)
        return false;
    // A block that runs past the end of its area is cut there: in area 37, start 1530 with count
    // 10 leaves 6 words.
    const int words = std::min<int>(cmd->count, a->elements - int(cmd->start));
    if (words <= 0 || words > MaxWords)
        return false;
    const bool write = cmd->operationType() == CmdOP_Write;
    unsigned char *p = m_frame;
    *p++ = '@';
    p = putDecimal(p, unsigned(m_stationNum) & 0xFF, 2);
    *p++ = write ? 'W' : 'R';
    *p++ = quint8(a->letter);
    p = putDecimal(p, cmd->start, 4);
    if (write) {
        const auto *data = static_cast<const unsigned char *>(writeData);
        if (!data || writeLen <= 0)
            return false;
        const int bytes = 2 * words;
        // Clearing first makes write data shorter than the block end in zero words instead of
        // bytes from an earlier write.
        std::memset(m_data, 0, size_t(bytes));
        std::memcpy(m_data, data, size_t(std::min(bytes, writeLen)));
        swapHLData(c->tagAt(0), m_data, bytes);
        // The low byte comes first in m_data, so the bytes 0x34, 0x12 go out as the text "1234".
        for (int i = 0; i < words; ++i)
            p = putHex(p, unsigned(m_data[2 * i]) | unsigned(m_data[2 * i + 1]) << 8, 4);
    } else {
        p = putDecimal(p, unsigned(words), 4);
    }
    const int at = int(p - m_frame);
    // The check sum covers the frame from "@" up to here, and so has to come after the last field.
    p = putHex(p, fcs(m_frame, at), 2);
    *p++ = '*';
    *p++ = '\r';
    cmd->setSendData(m_frame, int(p - m_frame));
    // The 11 bytes are "@", two for the unit, two for the command, two for the end code, two for
    // the check sum, "*" and CR. A read of 10 words therefore expects 51.
    cmd->setAckLen(write ? AnswerFrame : AnswerFrame + 4 * words);
    return true;
}

int ProtocolOmronHostlink::recvAnswer(AbstractCmd *cmd, unsigned char *buffer, int bufferSize)
{
    UDRuntime::PhysicalDevice *line = physicalDevice();
    if (!line || !buffer || bufferSize <= 0)
        return -1;
    const int want = std::min(cmd && cmd->ackLen() > 0 ? cmd->ackLen() : bufferSize, bufferSize);
    int n = 0;
    int empty = 0;
    while (n < want) {
        const int got = line->read(buffer + n, want - n);
        if (got <= 0) {
            // Empty reads are counted over the whole answer, not in a row: the fifth ends it, and
            // a negative result ends it at once. What has arrived by then is still returned, and
            // checkAnswer judges its length.
            if (++empty >= EmptyReadsAllowed || got < 0)
                break;
            continue;
        }
        n += got;
        // A refusal carries no data: whole at its CR.
        if (buffer[n - 1] == '\r' && n >= AnswerFrame)
            break;
    }
    return n;
}

bool ProtocolOmronHostlink::checkAnswer(AbstractCmd *cmd, unsigned char *answer, int len, int *code)
{
    if (!cmd || !answer || !code)
        return false;
    // Damaged, foreign and refused answers alike are retried.
    if (len < AnswerFrame) {
        *code = TooShort;
        return true;
    }
    unsigned sum = 0;
    const unsigned char *request = cmd->sendData();
    // The length test above keeps these indexes in range. In an 11-byte answer the sum runs over
    // bytes 0 to 6 and is compared with the two hex digits at 7 and 8.
    if (answer[0] != '@' || answer[len - 2] != '*' || answer[len - 1] != '\r' || !hexValue(answer + len - 4, 2, &sum)
        || sum != fcs(answer, len - 4) || cmd->sendDataSize() < 5) {
        *code = Damaged;
        return true;
    }
    // The addressed unit's answer to this command, without a refusal.
    if (answer[1] != request[1] || answer[2] != request[2] || answer[3] != request[3] || answer[4] != request[4]) {
        *code = Damaged;
        return true;
    }
    if (answer[5] != '0' || answer[6] != '0') {
        *code = Refused;
        return true;
    }
    if (cmd->operationType() == CmdOP_Write) {
        *code = len == AnswerFrame ? 0 : Damaged;
        return true;
    }
    // Exactly the words asked for.
    if (len != cmd->ackLen()) {
        *code = Damaged;
        return true;
    }
    // With 51 bytes this gives 10 words, and the decoded 20 bytes overwrite the start of the
    // answer.
    const int words = (len - AnswerFrame) / 4;
    *code = hexWords(answer + 7, words, answer) ? 2 * words : Damaged;
    return true;
}
