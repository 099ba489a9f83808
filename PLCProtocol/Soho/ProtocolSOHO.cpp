/*
 * Turns reads and writes of word and double-word areas into SohoFrames telegrams and receives
 * their answers. makeCmd hands the frame's word limit to the planning, packCmd builds a telegram
 * in m_frame and records the expected answer length, and recvAnswer reads towards that length,
 * stretching it for doubled DLE bytes. checkAnswer then judges the answer against the request kept
 * in the command, so packing has to come first.
 */
#include "ProtocolSOHO.h"

#include "AbstractCmd.h"
#include "CMDContainer.h"
#include "PhysicalDevice.h"
#include "SohoFrames.h"
#include "TagNode.h"

#include <algorithm>
#include <cstring>

using UDRuntime::AbstractCmd;

namespace SohoDevice {
namespace {

enum : int { LegacyType = 69, EmptyReadsAllowed = 4, LastStart = 0xFFFE };

struct SohoArea
{
    int elements;
    int unitSize;
    quint8 code;
};

// Areas 32 and 33 hold words and double words; 34 has an empty row, so tagPhysicalInfo accepts it
// while packCmd turns it down for its unit size of 0. Other areas yield null.
const SohoArea *areaOf(int area)
{
    static const SohoArea areas[] = { { 65535, 2, '1' }, { 65535, 4, '2' }, { 0, 0, 0 } };
    return area >= 32 && area <= 34 ? &areas[area - 32] : nullptr;
}

} // namespace
} // namespace SohoDevice

using namespace SohoDevice;

ProtocolSOHO::ProtocolSOHO(int id)
    : UDRuntime::BlockFrameDevice(id)
{
    std::memset(m_frame, 0, sizeof m_frame);
}

bool ProtocolSOHO::tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType, AddrTypeInfo &info) const
{
    const SohoArea *a = tag ? areaOf(tag->area) : nullptr;
    if (!a)
        return false;
    info.hmiStart = 0;
    info.protocolStart = 0;
    info.elementCount = a->elements;
    info.unitSize = a->unitSize;
    return true;
}

int ProtocolSOHO::deviceType() const
{
    return 1;
}

int ProtocolSOHO::legacyType() const
{
    return LegacyType;
}

int ProtocolSOHO::findFrameStart(const unsigned char *buffer, int len) const
{
    return SohoFrames::findFrameStart(buffer, len);
}

bool ProtocolSOHO::makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out, bool flag)
{
    return makeCmdCapped(info, out, flag, SohoFrames::MaxWords);
}

bool ProtocolSOHO::packCmd(AbstractCmd *cmd, const void *writeData, int writeLen, bool)
{
    UDRuntime::CMDContainer *c = cmd ? cmd->cmdContainer() : nullptr;
    const SohoArea *a = cmd ? areaOf(int(cmd->area)) : nullptr;
    if (!c || !a || a->unitSize == 0 || c->tagsCount() == 0 || cmd->count == 0)
        return false;
    // A start of 0xFFFF is clamped to 65534 and cut to one element; below that the count stops at
    // the area's end, so start 65530 with count 10 gives 5.
    const int start = std::min<int>(int(cmd->start), LastStart);
    const int elements = int(cmd->start) >= 0xFFFF ? 1 : std::min<int>(cmd->count, a->elements - start);
    const int perElement = a->unitSize / 2;
    const int words = elements * perElement;
    if (elements <= 0 || words > SohoFrames::MaxWords)
        return false;
    // The frame is addressed in words: double word 10 begins at word 20, and three of them take 6
    // words.
    const int first = start * perElement;
    int n = 0;
    if (isReadOperation(cmd->operationType()) || cmd->operationType() == CmdOP_WriteBit) {
        // A bit inside a word is read first; the engine merges and writes it back.
        n = SohoFrames::build(m_frame, a->code, first, words, nullptr);
        cmd->setAckLen(SohoFrames::readAnswerSize(words));
    } else if (cmd->operationType() == CmdOP_Write) {
        const auto *data = static_cast<const unsigned char *>(writeData);
        if (!data || writeLen <= 0)
            return false;
        quint16 values[SohoFrames::MaxWords] = {};
        // Values are taken low byte first: 0x34, 0x12 gives 0x1234. Data that runs short leaves a
        // missing high byte and the remaining words at 0.
        for (int i = 0; i < words && 2 * i < writeLen; ++i)
            values[i] = quint16(data[2 * i] | (2 * i + 1 < writeLen ? data[2 * i + 1] << 8 : 0));
        n = SohoFrames::build(m_frame, a->code, first, words, values);
        cmd->setAckLen(SohoFrames::WriteAnswerSize);
    }
    if (n <= 0)
        return false;
    cmd->setSendData(m_frame, n);
    return true;
}

int ProtocolSOHO::readUpTo(unsigned char *buffer, int have, int want)
{
    UDRuntime::PhysicalDevice *line = physicalDevice();
    int empty = 0;
    // Empty reads are counted over the whole call, not in a row, and the fourth ends it. A line
    // error ends it too; either way the bytes gathered so far are returned.
    while (have < want) {
        const int got = line->read(buffer + have, want - have);
        if (got < 0)
            break;
        if (got == 0) {
            if (++empty >= EmptyReadsAllowed)
                break;
            continue;
        }
        have += got;
    }
    return have;
}

int ProtocolSOHO::recvAnswer(AbstractCmd *cmd, unsigned char *buffer, int bufferSize)
{
    if (!physicalDevice() || !buffer || bufferSize <= 0)
        return -1;
    const int want = std::min(cmd && cmd->ackLen() > 0 ? cmd->ackLen() : bufferSize, bufferSize);
    int n = readUpTo(buffer, 0, want);
    const int at = findFrameStart(buffer, n);
    if (at > 0) {
        // Stray bytes before the frame: made up by as many more.
        std::memmove(buffer, buffer + at, size_t(n - at));
        n = readUpTo(buffer, n - at, want);
    }
    // Each doubled DLE of the body is one byte more on the wire; the bytes
    // read for them may hold pairs of their own.
    for (int counted = 0; n >= want;) {
        // With want 20 and 2 pairs the target becomes 22; if the 2 new bytes complete a third
        // pair, the next round aims for 23. No new pairs, a full buffer or a silent line ends the
        // loop.
        const int pairs = SohoFrames::doubledPairs(buffer, SohoFrames::HeadSize, n - SohoFrames::TrailerSize);
        const int target = std::min(want + pairs, bufferSize);
        if (pairs <= counted || n >= target)
            break;
        counted = pairs;
        const int before = n;
        n = readUpTo(buffer, n, target);
        if (n == before)
            break;
    }
    return n;
}

bool ProtocolSOHO::checkAnswer(AbstractCmd *cmd, unsigned char *answer, int len, int *code)
{
    if (!cmd || !answer || !code)
        return false;
    *code = SohoFrames::check(cmd->sendData(), cmd->sendDataSize(), answer, len);
    return *code >= 0;
}
