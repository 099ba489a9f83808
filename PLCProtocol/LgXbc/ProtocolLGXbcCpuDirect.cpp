/*
 * Talks to the controller in LgXbcFrames text frames over a serial line. tagPhysicalInfo gives the
 * engine each area's size, and makeCmd caps the blocks planned from it. packCmd then turns one
 * command into a read, word write or bit write frame and stores the answer length that recvAnswer
 * later waits for. checkAnswer compares the answer with the frame still held by the command, and
 * cmdResult passes the outcome on. m_frame and m_data are scratch buffers reused from one packing
 * to the next.
 */
#include "ProtocolLGXbcCpuDirect.h"

#include "AbstractCmd.h"
#include "CMDContainer.h"
#include "LgXbcFrames.h"
#include "PhysicalDevice.h"
#include "TagNode.h"

#include <algorithm>
#include <cstring>

using UDRuntime::AbstractCmd;

namespace LgXbcDevice {
namespace {

// Malformed is negative so that it cannot be mistaken for the data byte count checkAnswer reports.
// FrameWords halves the byte limit because the plan is capped in two-byte words.
enum : int { Malformed = -2, LegacyType = 65, FrameWords = LgXbcFrames::MaxBytes / 2 };

// These two areas are addressed by point, sixteen to a word, so callers split an offset into word
// and bit.
bool isTimerOrCounterBits(int area)
{
    return area == 49 || area == 50;
}

} // namespace
} // namespace LgXbcDevice

using namespace LgXbcDevice;

ProtocolLGXbcCpuDirect::ProtocolLGXbcCpuDirect(int id)
    : UDRuntime::BlockFrameDevice(id)
{
    std::memset(m_frame, 0, sizeof m_frame);
    std::memset(m_data, 0, sizeof m_data);
    setReadsInTagOrder(true);   // packCmd writes in the tag's byte order
}

bool ProtocolLGXbcCpuDirect::tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType, AddrTypeInfo &info) const
{
    // A null tag and an unknown area end the same way: false, with info left untouched.
    const LgXbcFrames::Area *a = tag ? LgXbcFrames::area(tag->area) : nullptr;
    if (!a)
        return false;
    info.hmiStart = 0;
    info.protocolStart = 0;
    info.elementCount = a->elements;
    info.unitSize = a->unitSize;
    return true;
}

int ProtocolLGXbcCpuDirect::deviceType() const
{
    return 1;
}

int ProtocolLGXbcCpuDirect::legacyType() const
{
    return LegacyType;
}

bool ProtocolLGXbcCpuDirect::makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out,
                                     bool flag)
{
    // Every answer (two hex digits a byte) fits the receive buffer.
    return makeCmdCapped(info, out, flag, FrameWords);
}

// Shared end of both bit write paths in packCmd. An unknown area gives length 0 and so fails like
// a frame the builder refuses, before the command is changed.
bool ProtocolLGXbcCpuDirect::packBit(AbstractCmd *cmd, int word, int bit, bool on)
{
    const LgXbcFrames::Area *a = LgXbcFrames::area(int(cmd->area));
    const int n = a ? LgXbcFrames::buildBitWrite(m_frame, *a, word, bit, on) : 0;
    if (n <= 0)
        return false;
    cmd->setSendData(m_frame, n);
    cmd->setAckLen(LgXbcFrames::WriteAnswerSize);
    return true;
}

bool ProtocolLGXbcCpuDirect::packCmd(AbstractCmd *cmd, const void *writeData, int writeLen, bool)
{
    UDRuntime::CMDContainer *c = cmd ? cmd->cmdContainer() : nullptr;
    const LgXbcFrames::Area *a = cmd ? LgXbcFrames::area(int(cmd->area)) : nullptr;
    // Because start must lie inside the area, the clamped counts below are at least 1.
    if (!c || !a || c->tagsCount() == 0 || !c->tagAt(0) || int(cmd->start) >= a->elements || cmd->count == 0)
        return false;
    const UDRuntime::TagNode *tag = c->tagAt(0);
    const int offset = int(cmd->start);
    const bool bitArea = a->unitSize == 0;
    const CmdOPType op = cmd->operationType();
    const auto *data = static_cast<const unsigned char *>(writeData);

    if (isReadOperation(op)) {
        // A block running past the end of the area is cut: with 100 elements, start 98 and count 5
        // leave 2 points.
        const int points = std::min<int>(cmd->count, a->elements - offset);
        // Bits are rounded up to whole bytes, so 17 points need 3.
        const int bytes = bitArea ? (points + 7) / 8 : a->unitSize * points;
        // The frame takes a byte address: word 10 becomes 20, while timer or counter point 32 is
        // in word 2 and becomes 4.
        const int byteAddress = 2 * (isTimerOrCounterBits(int(cmd->area)) ? offset / 16 : offset);
        const int n = LgXbcFrames::buildRead(m_frame, *a, byteAddress, bytes);
        if (n <= 0)
            return false;
        cmd->setSendData(m_frame, n);
        // Each data byte returns as two hex digits, plus four framing characters: 20 bytes make
        // 44.
        cmd->setAckLen(2 * bytes + 4);
        return true;
    }

    if (!data || writeLen <= 0)
        return false;
    const bool on = data[0] != 0;
    if (bitArea) {
        // One point a frame, and only where the device has a letter.
        if (cmd->count != 1 || !isTimerOrCounterBits(int(cmd->area)))
            return false;
        if (op == CmdOP_WriteBit)
            cmd->setOperationType(CmdOP_Write);
        // Point 35 is bit 3 of word 2.
        return packBit(cmd, offset / 16, offset % 16, on);
    }
    if (op == CmdOP_WriteBit || tag->dataType == TagType_Bit) {
        // The controller sets or clears the one bit itself: no read first.
        const int bit = op == CmdOP_WriteBit ? cmd->bit : tag->bitOffset;
        if (op == CmdOP_WriteBit)
            cmd->setOperationType(CmdOP_Write);
        return packBit(cmd, offset, bit, on);
    }
    const int bytes = a->unitSize * std::min<int>(cmd->count, a->elements - offset);
    if (bytes > int(sizeof m_data))
        return false;
    // Clearing first means that write data shorter than the block sends zeros for the rest. The
    // swap below works in place, so it needs this copy of the caller's constant data.
    std::memset(m_data, 0, size_t(bytes));
    std::memcpy(m_data, data, size_t(std::min(bytes, writeLen)));
    swapHLData(tag, m_data, bytes);
    const int n = LgXbcFrames::buildWordWrite(m_frame, *a, 2 * offset, m_data, bytes);
    if (n <= 0)
        return false;
    cmd->setSendData(m_frame, n);
    cmd->setAckLen(LgXbcFrames::WriteAnswerSize);
    return true;
}

// Reads on until want bytes are held or the line gives nothing more. The result counts the bytes
// already held, so a short answer shows as less than want. The caller must have checked that the
// line exists.
int ProtocolLGXbcCpuDirect::readMore(unsigned char *buffer, int have, int want)
{
    UDRuntime::PhysicalDevice *line = physicalDevice();
    while (have < want) {
        const int got = line->read(buffer + have, want - have);
        if (got <= 0)
            break;
        have += got;
    }
    return have;
}

int ProtocolLGXbcCpuDirect::recvAnswer(AbstractCmd *cmd, unsigned char *buffer, int bufferSize)
{
    if (!physicalDevice() || !buffer || bufferSize <= 0)
        return -1;
    // Without a stored answer length the whole buffer is the target; the buffer size is the limit
    // either way.
    const int want = std::min(cmd && cmd->ackLen() > 0 ? cmd->ackLen() : bufferSize, bufferSize);
    int n = readMore(buffer, 0, want);
    if (n <= 0)
        return 0;
    // Stray bytes before the answer go; each is made up by one more byte.
    while (n > 0 && buffer[0] != LgXbcFrames::ACK && buffer[0] != LgXbcFrames::NAK) {
        // If no further byte arrives, n drops by one a pass, so the loop ends at 0 when no ACK or
        // NAK is found.
        std::memmove(buffer, buffer + 1, size_t(n - 1));
        n = readMore(buffer, n - 1, want);
    }
    return n;
}

bool ProtocolLGXbcCpuDirect::checkAnswer(AbstractCmd *cmd, unsigned char *answer, int len, int *code)
{
    if (!cmd || !answer || !code)
        return false;
    const LgXbcFrames::Answer a = LgXbcFrames::check(cmd->sendData(), cmd->sendDataSize(), answer, len);
    *code = a.good ? a.dataBytes : Malformed;
    return a.good;
}

// The test is on the first tag's address after indexing: address 100 in an area of 100 elements is
// already outside. The base class is then not called, so an error is not passed on either.
void ProtocolLGXbcCpuDirect::cmdResult(AbstractCmd *cmd, UDRuntime::Error *error, unsigned char *answer,
                                       int answerLen)
{
    UDRuntime::CMDContainer *c = cmd ? cmd->cmdContainer() : nullptr;
    // An index that moved the block past its area delivers nothing.
    if (c && c->isRelatedIndexTag() && c->tagAt(0)) {
        const LgXbcFrames::Area *a = LgXbcFrames::area(c->tagAt(0)->area);
        if (!a || c->tagAt(0)->effectiveAddress() >= a->elements)
            return;
    }
    BlockFrameDevice::cmdResult(cmd, error, answer, answerLen);
}
