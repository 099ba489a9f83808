/*
 * Builds LG XBM/XBC/XGK loader frames in a caller's buffer and checks the answers to them. The
 * build functions validate their arguments, then go through start, their own fields and finish,
 * returning the length or 0 when refused. check takes the expected size from the request itself,
 * so the caller must keep the request until its answer has arrived.
 */
#include "LgXbcFrames.h"

#include <QtGlobal>

namespace LgXbcFrames {

namespace {

// Indexed by code minus FirstArea. A row with letter 0 can still be read, with a frame one
// character shorter, but both write builders refuse it.
const Area kAreas[LastArea - FirstArea + 1] = {
    { "PW", 2048, 2, 'h' },   { "MW", 2048, 2, 'i' },    { "LW", 11264, 2, 'j' }, { "KW", 4096, 2, 'k' },
    { "FW", 2048, 2, 'n' },   { "SW", 128, 2, 'o' },     { "DW", 31268, 2, 'a' }, { "UW", 2048, 2, 'q' },
    { "NW", 21504, 2, 'p' },  { "ZW", 128, 2, 's' },     { "TW", 2048, 2, 'b' },  { "CW", 2048, 2, 'c' },
    { "RW", 32768, 2, 'r' },  { "ZRW", 32768, 2, '{' },  { "TSW", 2048, 2, 'd' }, { "CSW", 2048, 2, 'e' },
    { "SX", 12800, 0, 0 },    { "TX", 2048, 0, 'l' },    { "CX", 2048, 0, 'm' },  { "", 0, 2, 0 },
};

const char kDigits[] = "0123456789ABCDEF";

// Fills from the right, so the highest digit comes first; digits beyond the width are dropped.
unsigned char *putHex(unsigned char *p, unsigned value, int digits)
{
    for (int i = digits - 1; i >= 0; --i) {
        p[i] = quint8(kDigits[value & 0xF]);
        value >>= 4;
    }
    return p + digits;
}

// A 16-bit value as four hex digits, low byte first.
unsigned char *putLowFirst(unsigned char *p, unsigned value)
{
    // 0x1234 goes out as 3412.
    p = putHex(p, value & 0xFF, 2);
    return putHex(p, (value >> 8) & 0xFF, 2);
}

int digit(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// value is written only once every digit has proved valid.
bool hexValue(const unsigned char *p, int digits, unsigned *value)
{
    unsigned v = 0;
    for (int i = 0; i < digits; ++i) {
        const int d = digit(p[i]);
        if (d < 0)
            return false;
        v = v << 4 | unsigned(d);
    }
    *value = v;
    return true;
}

unsigned char *start(unsigned char *out, char command, const Area &a, int byteAddress)
{
    unsigned char *p = out;
    *p++ = STX;
    *p++ = quint8(command);
    if (a.letter)
        *p++ = quint8(a.letter);
    return putLowFirst(p, unsigned(byteAddress));
}

// Sums from the command letter on, without STX, and keeps the low eight bits.
int finish(unsigned char *out, unsigned char *p)
{
    unsigned sum = 0;
    for (const unsigned char *q = out + 1; q < p; ++q)
        sum += *q;
    p = putHex(p, sum & 0xFF, 2);
    *p++ = ETX;
    return int(p - out);
}

} // namespace

const Area *area(int code)
{
    return code >= FirstArea && code <= LastArea ? &kAreas[code - FirstArea] : nullptr;
}

int buildRead(unsigned char *out, const Area &a, int byteAddress, int bytes)
{
    // The address is in bytes and is not scaled here; it must fit four hex digits.
    if (byteAddress < 0 || byteAddress > 0xFFFF || bytes <= 0 || bytes > MaxBytes)
        return 0;
    unsigned char *p = start(out, 'r', a, byteAddress);
    p = putHex(p, unsigned(bytes), 4);
    return finish(out, p);
}

int buildWordWrite(unsigned char *out, const Area &a, int byteAddress, const unsigned char *data, int bytes)
{
    if (!a.letter || !data || byteAddress < 0 || byteAddress > 0xFFFF || bytes <= 0 || bytes > MaxBytes)
        return 0;
    unsigned char *p = start(out, 'w', a, byteAddress);
    p = putHex(p, unsigned(bytes), 4);
    for (int i = 0; i < bytes; ++i)
        p = putHex(p, data[i], 2);
    return finish(out, p);
}

int buildBitWrite(unsigned char *out, const Area &a, int word, int bit, bool on)
{
    // The word number is doubled into a byte address, so 32767 is the highest word accepted.
    if (!a.letter || word < 0 || 2 * word > 0xFFFF || bit < 0 || bit > 15)
        return 0;
    unsigned char *p = start(out, on ? 'o' : 'n', a, 2 * word);
    *p++ = '0';
    *p++ = '0';
    // Bit 3 gives 0x0008 to set, sent as 0800, and 0xFFF7 to reset, sent as F7FF.
    const unsigned mask = on ? 1u << bit : ~(1u << bit) & 0xFFFF;
    p = putLowFirst(p, mask);
    return finish(out, p);
}

Answer check(const unsigned char *request, int requestLen, unsigned char *answer, int len)
{
    Answer result;
    // At least eight request bytes keep the index requestLen - 7 used below inside the buffer.
    if (!request || requestLen < 8 || !answer || len < WriteAnswerSize || answer[0] != ACK
        || answer[1] != request[1] || answer[len - 1] != ETX)
        return result;
    if (request[1] != 'r') {
        result.good = len == WriteAnswerSize;
        return result;
    }
    unsigned bytes = 0;
    // The count is found from the end, before two sum digits and ETX, so it is right with or
    // without a device letter. A request for 20 bytes needs an answer of 44.
    if (!hexValue(request + requestLen - 7, 4, &bytes) || len != int(2 * bytes + 4))
        return result;
    for (int i = 0; i < int(bytes); ++i) {
        unsigned v = 0;
        if (!hexValue(answer + 2 + 2 * i, 2, &v))
            return result;
        // Writing at i stays behind the digits still to be read at 2 + 2i. A bad digit later on
        // leaves the buffer's start already overwritten, with good still false.
        answer[i] = quint8(v);
    }
    result.good = true;
    result.dataBytes = int(bytes);
    return result;
}

} // namespace LgXbcFrames
