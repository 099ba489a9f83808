/*
 * Builds and checks the text frames of the serial protocols without keeping state between calls.
 * Requests are put together with putText and putHex and closed by putSum, which must come after
 * ETX because the sum covers it. Answers come in through receive, then checkAnswer verifies the
 * sum and decodes the hex over the same buffer. Multi-point bit writes are laid out back to back
 * by packBitRequests and sent one at a time by runPieces.
 */
#include "MonitorFrames.h"

#include "AbstractCmd.h"
#include "BlockFrameDevice.h"
#include "CMDContainer.h"
#include "PhysicalDevice.h"
#include "TagNode.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>

namespace MonitorFrames {

bool areaInfo(const AreaRow *rows, int count, const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info)
{
    // Area 32 is row 0, so a table of 12 rows accepts areas up to 43. On false, info is left as it
    // was.
    if (!rows || !tag || tag->area < 32 || tag->area >= 32 + count)
        return false;
    const AreaRow &r = rows[tag->area - 32];
    info.hmiStart = r.hmiStart;
    info.protocolStart = op == CmdOP_Write ? r.writeStart : r.readStart;
    info.elementCount = r.elementCount;
    info.unitSize = r.unitSize;
    return true;
}

unsigned char *putHex(unsigned char *p, unsigned v, int digits)
{
    // Digits come out highest first, and bits above the asked width are dropped: 0x1A2 with four
    // digits gives "01A2".
    static const char set[] = "0123456789ABCDEF";
    for (int i = digits - 1; i >= 0; --i)
        *p++ = static_cast<unsigned char>(set[(v >> (4 * i)) & 0xF]);
    return p;
}

unsigned char *putText(unsigned char *p, const char *text)
{
    while (*text)
        *p++ = static_cast<unsigned char>(*text++);
    return p;
}

unsigned char sum(const unsigned char *data, int from, int to)
{
    unsigned s = 0;
    for (int i = from; i <= to; ++i)
        s += data[i];
    return static_cast<unsigned char>(s);
}

void putSum(unsigned char *data, int from, int to)
{
    putHex(data + to + 1, sum(data, from, to), 2);
}

int hexValue(const unsigned char *p, int digits)
{
    int v = 0;
    for (int i = 0; i < digits; ++i) {
        const unsigned char c = p[i];
        int d = -1;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        // -1 can never equal a byte sum, so sumMatches also fails on a damaged digit.
        if (d < 0)
            return -1;
        v = v * 16 + d;
    }
    return v;
}

bool sumMatches(const unsigned char *data, int from, int to)
{
    return hexValue(data + to + 1, 2) == sum(data, from, to);
}

int receive(UDRuntime::PhysicalDevice *line, unsigned char *buffer, int size, int expected)
{
    if (!line || !buffer || size <= 0)
        return -1;
    // At least one byte is asked for, and never more than the buffer holds.
    const int want = std::min(std::max(expected, 1), size);
    int n = line->read(buffer, want);
    if (n <= 0)
        return n;
    return readOn(line, buffer, n, want);
}

int readOn(UDRuntime::PhysicalDevice *line, unsigned char *buffer, int n, int want)
{
    if (buffer[0] != STX && n == 1)
        return 1;
    while (n < want) {
        // An error here ends the reading just as silence does; for a read, the short count then
        // fails the length test in checkAnswer.
        const int more = line->read(buffer + n, want - n);
        if (more <= 0)
            break;
        n += more;
    }
    return n;
}

bool checkAnswer(const UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code)
{
    if (!cmd || !answer || !code)
        return false;
    // A refusal returns false, while line damage returns true with a negative code.
    if (len == 1 && answer[0] == NAK) {
        *code = Refused;
        return false;
    }
    const CmdOPType op = cmd->operationType();
    if (op == CmdOP_Write) {
        // Only ACK is a good write; any other lone byte is line damage.
        *code = len == 1 && answer[0] == ACK ? 0 : Malformed;
        return true;
    }
    if (op != CmdOP_Read && op != CmdOP_WriteBit && op != CmdOP_OnceRead && op != CmdOP_OnceUpdateRead) {
        *code = 0;
        return true;
    }
    // STX, two hex digits per byte asked for, ETX, the sum.
    if (len < 4 || len != cmd->ackLen() || answer[0] != STX || answer[len - 3] != ETX || (len - 4) % 2) {
        *code = Malformed;
        return true;
    }
    if (!sumMatches(answer, 1, len - 3)) {
        *code = BadSum;
        return true;
    }
    const int bytes = (len - 4) / 2;
    for (int i = 0; i < bytes; ++i) {
        const int v = hexValue(answer + 1 + 2 * i, 2);
        if (v < 0) {
            *code = Malformed;
            return true;
        }
        // Decoding in place works because byte i is built from characters 2i + 1 and 2i + 2, which
        // lie beyond it.
        answer[i] = static_cast<unsigned char>(v);
    }
    *code = bytes;
    return true;
}

bool packBitRequests(UDRuntime::AbstractCmd *cmd, std::vector<unsigned char> &frames, int firstBit, int points,
                     const unsigned char *data, int len, const char *set, const char *reset)
{
    if (!cmd || !data || len <= 0 || points <= 0)
        return false;
    // STX, the command, four digits, ETX and two sum digits: a two-letter command makes 10 bytes.
    // The reset text must be as long as the set text, or the pieces would differ in size.
    const size_t frameSize = 8 + std::strlen(set);
    if (frames.size() < size_t(points) * frameSize)
        frames.resize(size_t(points) * frameSize);
    unsigned char *p = frames.data();
    for (int i = 0; i < points; ++i) {
        const unsigned bit = unsigned(firstBit + i) & 0xFFFF;
        unsigned char *frame = p;
        *p++ = STX;
        // pointValue is false past the end of data, so points without data go out as resets.
        p = putText(p, pointValue(data, len, i) ? set : reset);
        // The bit number goes out low byte first.
        p = putHex(p, ((bit & 0xFF) << 8) | (bit >> 8), 4);
        *p++ = ETX;
        putSum(frame, 1, int(p - frame) - 1);
        p += 2;
    }
    cmd->setSendData(frames.data(), int(p - frames.data()));
    cmd->setAckLen(1);
    return true;
}

bool runPieces(UDRuntime::BlockFrameDevice &device, UDRuntime::AbstractCmd *cmd, int pieceSize, bool &quiet)
{
    const int size = cmd ? cmd->sendDataSize() : 0;
    if (pieceSize <= 0 || size <= pieceSize || size % pieceSize != 0)
        return device.handle(cmd);
    // Writes are rare: a copy of the requests per multi-point write is fine.
    const QByteArray all(reinterpret_cast<const char *>(cmd->sendData()), size);
    bool ok = true;
    for (int at = 0; at < size && ok; at += pieceSize) {
        cmd->setSendData(all.constData() + at, pieceSize);
        // With 30 bytes in pieces of 10, quiet is true at 0 and 10 and false at 20.
        quiet = at + pieceSize < size;
        ok = device.handle(cmd);
    }
    quiet = false;
    // cmd must hold the whole run again, or handling it once more would send just the last piece.
    cmd->setSendData(all.constData(), size);
    return ok;
}

} // namespace MonitorFrames
