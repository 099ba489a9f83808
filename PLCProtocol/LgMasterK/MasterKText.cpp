/*
 * Builds and checks the text frames of the Master-K direct protocol. The build functions size a
 * request with frameBytes, write it through putHead and finish, and report the expected answer
 * length; the check functions test an answer against its request. No state is kept, so the caller
 * holds the request and that length until the answer is in.
 */
#include "MasterKText.h"

#include "TextFrame.h"

#include <algorithm>

namespace MasterKText {

namespace {

enum : unsigned char { STX = 0x02, ETX = 0x03, EOT = 0x04, ACK = 0x06 };

// Indexed by code minus 32. Areas 40 to 43 have no elements, so frameBytes gives 0 and no frame is
// built for them.
const Area kAreas[] = {
    { 32, 0x5C00, 255, 2 }, { 33, 0x6000, 255, 2 }, { 34, 0x5D00, 255, 2 }, { 35, 0x5F00, 255, 2 },
    { 36, 0x6300, 255, 2 }, { 37, 0x5000, 255, 2 }, { 38, 0x5200, 255, 2 }, { 39, 0, 9999, 2 },
    { 40, 0, 0, 2 },        { 41, 0, 0, 0 },        { 42, 0, 0, 0 },        { 43, 0, 0, 0 },
};

// Exchanges the two low bytes and drops the rest: area 32 with start 1 is 0x5C01 and becomes
// 0x015C.
quint32 swapped(quint32 v)
{
    return (v & 0xFF) << 8 | (v >> 8 & 0xFF);
}

unsigned char *putHead(unsigned char *out, char letter, const Frame &f)
{
    unsigned char *p = out;
    *p++ = STX;
    *p++ = quint8(letter);
    *p++ = 'M';
    return TextFrame::putHex(p, swapped(f.area->protocolStart + f.start), 4);
}

// The sum begins at the command letter and leaves STX out; the answer's sum in checkFrame does
// include its first byte.
int finish(unsigned char *out, unsigned char *p)
{
    p = TextFrame::putHex(p, TextFrame::byteSum(out + 1, int(p - out - 1)), 2);
    *p++ = ETX;
    return int(p - out);
}

// The length test comes first because the later ones index from the end. In a five-byte answer
// bytes 0 and 1 are summed, 2 and 3 hold the sum and 4 is EOT.
int checkFrame(const unsigned char *request, const unsigned char *answer, int len)
{
    if (len < WriteAnswer || answer[0] != ACK || answer[1] != request[1] || answer[len - 1] != EOT)
        return -Malformed;
    quint32 sum = 0;
    if (!TextFrame::hexValue(answer + len - 3, 2, &sum) || sum != TextFrame::byteSum(answer, len - 3))
        return -BadSum;
    return 0;
}

} // namespace

const Area *areaOf(int code)
{
    return code >= 32 && code <= 43 ? &kAreas[code - 32] : nullptr;
}

// Cuts the count at the area's end: start 250 and count 10 in an area of 255 leave 5 elements, or
// 10 bytes.
int frameBytes(const Frame &f)
{
    const Area *a = f.area;
    if (!a || a->unitSize == 0 || f.count <= 0 || f.start >= quint32(a->elements))
        return 0;
    return a->unitSize * int(std::min<qint64>(f.count, qint64(a->elements) - f.start));
}

int buildRead(const Frame &f, unsigned char *out, int *answer)
{
    const int n = frameBytes(f);
    if (n <= 0 || n > MaxBytes)
        return 0;
    unsigned char *p = TextFrame::putHex(putHead(out, 'r', f), quint32(n), 4);
    *answer = 2 * n + 5;
    return finish(out, p);
}

int buildWrite(const Frame &f, const unsigned char *data, int dataLen, unsigned char *out, int *answer)
{
    const int n = frameBytes(f);
    if (n <= 0 || n > MaxBytes || !data || dataLen < n)
        return 0;
    unsigned char *p = TextFrame::putHex(putHead(out, 'w', f), quint32(n), 4);
    for (int i = 0; i < n; ++i)
        p = TextFrame::putHex(p, data[i], 2);
    *answer = WriteAnswer;
    return finish(out, p);
}

int buildBit(const Frame &f, int bit, bool on, unsigned char *out, int *answer)
{
    if (frameBytes(f) <= 0 || bit < 0 || bit > 15)
        return 0;
    // Bit 3 gives 0x0008 to set and 0xFFF7 to reset, sent swapped as 0x0800 and 0xF7FF.
    const quint32 mask = on ? 1u << bit : ~(1u << bit) & 0xFFFF;
    unsigned char *p = putHead(out, on ? 'o' : 'n', f);
    *p++ = '0';
    *p++ = '0';
    p = TextFrame::putHex(p, swapped(mask), 4);
    *answer = WriteAnswer;
    return finish(out, p);
}

int checkRead(const unsigned char *request, unsigned char *answer, int len, int expected)
{
    const int shape = checkFrame(request, answer, len);
    if (shape != 0)
        return shape;
    if (len != expected || (len - 5) % 2 != 0)
        return -Malformed;
    const int bytes = (len - 5) / 2;
    for (int i = 0; i < bytes; ++i) {
        quint32 v = 0;
        if (!TextFrame::hexValue(answer + 2 + 2 * i, 2, &v))
            return -Malformed;
        // Decoding in place works because byte i is written at i after its digits at 2 + 2i were
        // read, so unread digits are never overwritten.
        answer[i] = quint8(v);
    }
    return bytes;
}

int checkWrite(const unsigned char *request, const unsigned char *answer, int len)
{
    const int shape = checkFrame(request, answer, len);
    if (shape != 0)
        return shape;
    return len == WriteAnswer ? 0 : -Malformed;
}

} // namespace MasterKText
