/*
 * Speaks the ASCII form of the Mitsubishi MC protocol to an FX5U. packCmd checks the range and
 * then builds either one read or word-write frame through request, or one frame per bit through
 * packBits; header and putDevice write the parts these share. recvAnswer reads up to the length
 * packCmd stored in the command, and checkAnswer compares the echo with the request, then decodes
 * read values in place at the front of the answer buffer.
 */
#include "ProtocolFX5U.h"

#include "AbstractCmd.h"
#include "CMDContainer.h"
#include "McAreas.h"
#include "PhysicalDevice.h"
#include "TagNode.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace MonitorFrames;
using UDRuntime::AbstractCmd;
using UDRuntime::CMDContainer;

namespace {

// These areas use the random-access commands, whose request has its fields in a different order.
bool randomAccess(int area)
{
    return area == 55 || area == 59;
}

} // namespace

ProtocolFX5U::ProtocolFX5U(int id)
    : PieceWriteDevice(id, BitFrameSize, MaxPoints)
{
    std::memset(m_frame, 0, sizeof m_frame);
    std::memset(m_data, 0, sizeof m_data);
}

ProtocolFX5U::~ProtocolFX5U() = default;

bool ProtocolFX5U::tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const
{
    if (!tag || !McAreas::wholeArea(McAreas::fx5u(tag->area), info))
        return false;
    // Writes to these two areas reach fewer elements than the table lists. packCmd relies on it:
    // in area 58 a write from offset 20 on is refused, and one that starts lower is cut at 20.
    if (op == CmdOP_Write && tag->area == 58)
        info.elementCount = 20;
    else if (op == CmdOP_Write && tag->area == 59)
        info.elementCount = 2;
    return true;
}

int ProtocolFX5U::deviceType() const
{
    return 1;
}

int ProtocolFX5U::protocolId() const
{
    return 43;
}

// Writes the part that opens each request and returns the position behind it, so that calls can be
// chained. The answer repeats the frame identifier and station, which checkAnswer compares.
unsigned char *ProtocolFX5U::header(unsigned char *p, const char *command, unsigned station)
{
    *p++ = ENQ;
    p = putText(p, "F9");
    p = putHex(p, station & 0xFF, 2);
    p = putText(p, "00FF00");
    return putText(p, command);
}

// Writes the area's device code and a six-digit number in the area's own radix: 10 becomes 000012
// in octal, 00000A in hex and 000010 in decimal. The area must be in the table, as its row is used
// unchecked.
unsigned char *ProtocolFX5U::putDevice(unsigned char *p, int area, unsigned start)
{
    const McAreas::Fx5uArea *a = McAreas::fx5u(area);
    p = putText(p, a->asciiCode);
    char digits[16];
    const char *format = a->radix == McAreas::Octal ? "%06o" : (a->radix == McAreas::Hex ? "%06X" : "%06u");
    // The remainder keeps a decimal number within its six digits.
    std::snprintf(digits, sizeof digits, format, start % 1000000u);
    return putText(p, digits);
}

// Builds a request up to the point where write values or the sum follow, and returns that
// position. Subcommand 0000 means word units, whereas packBits sends 0001 for bit units.
unsigned char *ProtocolFX5U::request(unsigned char *p, bool write, int area, unsigned start, int points,
                                    unsigned station)
{
    // A random-access area names its point count before the device, a batch area after it.
    if (randomAccess(area)) {
        p = header(p, write ? "14020000" : "04030000", station);
        p = putHex(p, unsigned(points), 4);
        return putDevice(p, area, start);
    }
    p = header(p, write ? "14010000" : "04010000", station);
    p = putDevice(p, area, start);
    return putHex(p, unsigned(points), 4);
}

// Lays the frames end to end, each with a point count of 1 and its own sum: 3 points from 8 give
// frames for 8, 9 and 10. Each frame has to be exactly BitFrameSize long, since that is the stride
// and also sets the total length sent.
bool ProtocolFX5U::packBits(AbstractCmd *cmd, int area, int start, int points, const unsigned char *data, int len)
{
    if (!data || len <= 0 || points <= 0)
        return false;
    // One request per bit: grown once to the largest bit write, writes only.
    if (m_bitFrames.size() < size_t(points) * BitFrameSize + 1)
        m_bitFrames.resize(size_t(points) * BitFrameSize + 1);
    const unsigned station = unsigned(m_stationNum) & 0xFF;
    for (int i = 0; i < points; ++i) {
        unsigned char *frame = m_bitFrames.data() + i * BitFrameSize;
        unsigned char *p = header(frame, "14010001", station);
        p = putDevice(p, area, unsigned(start + i));
        p = putHex(p, 1, 4);
        *p++ = pointValue(data, len, i) ? '1' : '0';
        putSum(frame, 1, int(p - frame) - 1);
    }
    cmd->setSendData(m_bitFrames.data(), points * BitFrameSize);
    // This is the length of the answer to one frame, not to the whole train.
    cmd->setAckLen(WriteAnswerSize);
    return true;
}

bool ProtocolFX5U::packCmd(AbstractCmd *cmd, const void *writeData, int writeLen, bool)
{
    CMDContainer *c = cmd ? cmd->cmdContainer() : nullptr;
    if (!c || c->tagsCount() == 0 || !c->tagAt(0))
        return false;
    const CmdOPType op = cmd->operationType();
    AddrTypeInfo info;
    if (!tagPhysicalInfo(c->tagAt(0), op, info))
        return false;
    const int area = int(cmd->area);
    // The offset is signed, so a start below hmiStart turns negative and is refused.
    const int offset = int(cmd->start) - info.hmiStart;
    if (offset < 0 || offset >= info.elementCount)
        return false;
    // A command that runs past the end of the area is shortened, not refused.
    int n = std::min<int>(cmd->count, info.elementCount - offset);
    const bool write = op == CmdOP_Write;
    const bool bits = info.unitSize == 0;
    if (n <= 0)
        return false;
    const unsigned char *data = static_cast<const unsigned char *>(writeData);
    int len = std::max(writeLen, 0);
    if (write && data && len > 0) {
        len = std::min<int>(len, sizeof m_data);
        std::memcpy(m_data, data, size_t(len));
        // The swap works in m_data, which leaves the caller's bytes as they were.
        swapHLData(c->tagAt(0), m_data, len);
        data = m_data;
    }
    const unsigned station = unsigned(m_stationNum) & 0xFF;
    if (write && bits)
        return packBits(cmd, area, offset, n, data, len);
    // Bits are read as whole words, so from here on n counts words: 20 bits become 2.
    if (bits)
        n = (n + 15) / 16;
    if (n > MaxPoints)
        return false;
    const int width = info.unitSize == 4 ? 8 : 4;
    unsigned char *p = nullptr;
    if (!write) {
        p = request(m_frame, false, area, unsigned(offset), n, station);
        putSum(m_frame, 1, int(p - m_frame) - 1);
        // ReadFrameSize takes in the two sum digits that putSum adds behind p.
        cmd->setSendData(m_frame, ReadFrameSize);
        // The 14 covers the echoed head, ETX and two sum digits. Ten 2-byte values give 14 + 4 *
        // 10 = 54 characters, ten 4-byte values 94.
        cmd->setAckLen(14 + width * n);
        return true;
    }
    // A null pointer is refused, but a valid pointer with length 0 writes zeros.
    if (!data)
        return false;
    p = request(m_frame, true, area, unsigned(offset), n, station);
    const int unit = info.unitSize;
    const int m = std::min(n * unit, len);
    for (int i = 0; i < n; ++i) {
        // Most significant byte first; bytes beyond the data go out as 0.
        for (int b = unit - 1; b >= 0; --b) {
            const int at = i * unit + b;
            p = putHex(p, at < m ? data[at] : 0, 2);
        }
    }
    putSum(m_frame, 1, int(p - m_frame) - 1);
    p += 2;
    cmd->setSendData(m_frame, int(p - m_frame));
    cmd->setAckLen(WriteAnswerSize);
    return true;
}

// Collects the answer piece by piece and returns what has arrived, even if it is short;
// checkAnswer then judges the length.
int ProtocolFX5U::recvAnswer(AbstractCmd *cmd, unsigned char *buffer, int bufferSize)
{
    UDRuntime::PhysicalDevice *line = physicalDevice();
    if (!line || !buffer || bufferSize <= 0)
        return -1;
    const int want = std::min(std::max(cmd ? cmd->ackLen() : bufferSize, 1), bufferSize);
    int n = 0;
    // The empty reads are counted over the whole answer; a read that brings data does not reset
    // the count.
    for (int empty = 0; n < want;) {
        const int r = line->read(buffer + n, want - n);
        if (r < 0)
            break;
        if (r == 0) {
            if (++empty > EmptyReads)
                break;
            continue;
        }
        n += r;
        // A refusal is short: NAK, the echo and a 4-digit error code.
        if (buffer[0] == NAK && n >= 1)
            break;
    }
    return n;
}

// Only missing arguments and a refusal return false. A damaged answer returns true and is reported
// through code, as is the byte count of a good read.
bool ProtocolFX5U::checkAnswer(AbstractCmd *cmd, unsigned char *answer, int len, int *code)
{
    if (!cmd || !answer || !code)
        return false;
    if (len >= 1 && answer[0] == NAK) {
        *code = Refused;
        return false;
    }
    const unsigned char *request = cmd->sendData();
    // Frame identifier and station echoed.
    const bool echo = len >= WriteAnswerSize && cmd->sendDataSize() >= 5 && answer[1] == 'F' && answer[2] == '9'
        && answer[3] == request[3] && answer[4] == request[4];
    // A good write answer is ACK with the echo and nothing more, so its length must match exactly.
    if (cmd->operationType() == CmdOP_Write) {
        *code = echo && len == WriteAnswerSize && answer[0] == ACK ? 0 : Malformed;
        return true;
    }
    if (!echo || answer[0] != STX || len != cmd->ackLen() || answer[len - 3] != ETX) {
        *code = Malformed;
        return true;
    }
    // The sum has to be checked before decoding, which overwrites the text.
    if (!sumMatches(answer, 1, len - 3)) {
        *code = BadSum;
        return true;
    }
    const int unitChars = cmd->unitSize == 4 ? 8 : 4;
    // Leaves only the value text: of 54 characters 40 remain, which makes 10 items of 4 and 20
    // decoded bytes.
    const int chars = len - 3 - WriteAnswerSize;
    if (chars % unitChars) {
        *code = Malformed;
        return true;
    }
    const int bytesPer = unitChars / 2;
    const int items = chars / unitChars;
    for (int i = 0; i < items; ++i) {
        const unsigned char *text = answer + WriteAnswerSize + i * unitChars;
        for (int b = 0; b < bytesPer; ++b) {
            // Each item is tested in full before it is decoded. If a later item fails, the front
            // of the buffer already holds the values decoded before it.
            if (hexValue(text + 2 * b, 2) < 0) {
                *code = Malformed;
                return true;
            }
        }
        unsigned char bytes[4];
        // The text has the high byte first and the result the low byte first: 1234 is stored as 34
        // 12.
        for (int b = 0; b < bytesPer; ++b)
            bytes[bytesPer - 1 - b] = static_cast<unsigned char>(hexValue(text + 2 * b, 2));
        // Decoded bytes never overtake the text still to be read (2 per 4 characters).
        std::memcpy(answer + i * bytesPer, bytes, size_t(bytesPer));
    }
    *code = items * bytesPer;
    return true;
}
