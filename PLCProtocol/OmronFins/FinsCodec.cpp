#include "FinsCodec.h"

#include "AbstractCmd.h"
#include "CmdOPType.h"

#include <QtCore/QtEndian>

#include <algorithm>
#include <cstring>

namespace FinsCodec {

namespace {

const quint32 kTimerBase = 8388608;   // word 0x8000

const Area kAreas[] = {
    { 0xB0, 0x30, 0, 6144, 2 },            // 32 CIO
    { 0xB1, 0x31, 0, 512, 2 },             // 33 WR
    { 0xB2, 0x32, 0, 1536, 2 },            // 34 HR
    { 0x82, 0x02, 0, 32768, 2 },           // 35 DM
    { 0xB3, 0x33, 0, 32768, 2 },           // 36 AR
    { 0x89, NoArea, 0, 32768, 2 },         // 37 timer PV
    { 0x89, NoArea, kTimerBase, 32768, 2 },// 38 counter PV
    { 0x09, NoArea, kTimerBase, 4096, 0 }, // 39 counter flags
    { 0x09, NoArea, 0, 4096, 0 },          // 40 timer flags
    { 0x89, NoArea, 0, 32768, 2 },         // 41
    { 0xB2, NoArea, 0, 1536, 2 },          // 42
    { 0x82, NoArea, 0, 32768, 2 },         // 43
    { 0xB3, NoArea, 0, 32768, 2 },         // 44
    { 0xB1, NoArea, 0, 512, 2 },           // 45
    { 0x89, NoArea, kTimerBase, 32768, 2 },// 46
    { 0xB0, NoArea, 0, 6144, 2 },          // 47
    { 0x00, NoArea, 0, 1, 2 },             // 48 operating mode, written only
};

const Area kEmBank = { 0xA0, NoArea, 0, 32768, 2 };

// The end codes the controllers document; the list is built once per process.
const quint16 *endCodes(int *count)
{
    static const quint16 codes[] = {
        0x0001, 0x0011, 0x0101, 0x0102, 0x0103, 0x0104, 0x0105, 0x0106, 0x0201, 0x0202, 0x0203, 0x0204,
        0x0205, 0x0301, 0x0302, 0x0303, 0x0401, 0x0402, 0x0501, 0x0502, 0x0503, 0x0504, 0x1001, 0x1002,
        0x1003, 0x1004, 0x1005, 0x1101, 0x1102, 0x1103, 0x1104, 0x1106, 0x1109, 0x110A, 0x110B, 0x110C,
        0x1143, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2101, 0x2102, 0x2103, 0x2105, 0x2106,
        0x2107, 0x2108, 0x2201, 0x2202, 0x2203, 0x2204, 0x2205, 0x2206, 0x2207, 0x2208, 0x2301, 0x2302,
        0x2303, 0x2401, 0x2502, 0x2503, 0x2504, 0x2505, 0x2506, 0x2507, 0x2509, 0x250A, 0x250D, 0x250F,
        0x2510, 0x2601, 0x2602, 0x2604, 0x2605, 0x2606, 0x2607, 0x2608, 0x2609, 0x260A, 0x260B, 0x3001,
        0x4001,
    };
    *count = int(sizeof codes / sizeof codes[0]);
    return codes;
}

unsigned char *put16(unsigned char *p, unsigned v)
{
    *p++ = quint8(v >> 8);
    *p++ = quint8(v);
    return p;
}

unsigned char *put24(unsigned char *p, quint32 v)
{
    *p++ = quint8(v >> 16);
    *p++ = quint8(v >> 8);
    *p++ = quint8(v);
    return p;
}

} // namespace

const Area *area(int panelArea)
{
    static Area em[26];
    static const bool filled = [] {
        for (int i = 0; i < 26; ++i) {
            em[i] = kEmBank;
            em[i].code = 0xA0 + i % 13;
        }
        return true;
    }();
    Q_UNUSED(filled);
    if (panelArea >= 32 && panelArea <= 48)
        return &kAreas[panelArea - 32];
    if (panelArea >= 49 && panelArea <= 74)
        return &em[panelArea - 49];
    return nullptr;
}

bool flagArea(int panelArea)
{
    return panelArea == 39 || panelArea == 40;
}

bool checkEndCode(quint16 endCode, int *result)
{
    const int code = ((endCode >> 8) & 0x7F) << 8 | (endCode & 0x3F);
    *result = -code;
    if (code == 0) {
        *result = 0;
        return true;
    }
    int n = 0;
    const quint16 *codes = endCodes(&n);
    return std::find(codes, codes + n, quint16(code)) != codes + n;
}

void putHeader(unsigned char *out, quint8 da1, quint8 sa1, quint8 sa2, quint8 sid)
{
    const unsigned char header[HeaderSize] = { 0x80, 0x00, 0x02, 0x00, da1, 0x00, 0x00, sa1, sa2, sid };
    std::memcpy(out, header, HeaderSize);
}

Block buildBlock(const UDRuntime::AbstractCmd &cmd, const unsigned char *data, int len, bool oneBit,
                 unsigned char *out)
{
    Block b;
    const Area *a = area(int(cmd.area));
    if (!a || a->code == NoArea || cmd.count == 0)
        return b;
    const bool flags = flagArea(int(cmd.area));
    const quint32 address = a->protocolStart + quint32(cmd.start) * 256u;
    const bool write = cmd.operationType() == CmdOP_Write || (cmd.operationType() == CmdOP_WriteBit && data && len >= 2);
    unsigned char *p = out;
    if (oneBit) {
        if (a->bitCode == NoArea || cmd.bit < 0 || cmd.bit > 15 || !data || len < 1)
            return b;
        p = put16(p, 0x0102);
        *p++ = quint8(a->bitCode);
        p = put24(p, address + quint32(cmd.bit));
        p = put16(p, 1);
        *p++ = data[0];
        b.write = true;
    } else if (int(cmd.area) == ModeArea) {
        if (!write || !data || len < 1 || len > 16)
            return b;
        p = put16(p, 0x0401);
        p = put16(p, 0xFFFF);
        std::memcpy(p, data, size_t(len));
        p += len;
        b.write = true;
    } else if (flags && write) {
        // Forced as they stay: the controller keeps a forced flag until released.
        p = put16(p, 0x2301);
        p = put16(p, cmd.count);
        if (data && len > 0)
            p = put16(p, data[0] ? 1 : 0);
        *p++ = quint8(a->code);
        p = put24(p, address);
        b.write = true;
    } else {
        const quint32 left = quint32(std::max(a->elements - int(cmd.start), 0));
        const int items = int(std::min<quint32>(flags ? std::min<quint32>(cmd.count, left)
                                                       : quint32(a->unit) * cmd.count / 2,
                                                 quint32(MaxWords)));
        if (items <= 0)
            return b;
        p = put16(p, write ? 0x0102 : 0x0101);
        *p++ = quint8(a->code);
        p = put24(p, address);
        p = put16(p, unsigned(items));
        if (write) {
            if (!data)
                return b;
            for (int i = 0; i < items; ++i) {
                // The tag's bytes are low byte first; FINS words high byte first.
                const unsigned lo = 2 * i < len ? data[2 * i] : 0;
                const unsigned hi = 2 * i + 1 < len ? data[2 * i + 1] : 0;
                p = put16(p, hi << 8 | lo);
            }
            b.write = true;
        } else {
            b.answerData = flags ? items : 2 * items;
        }
    }
    b.length = int(p - out);
    return b;
}

int storeWords(const unsigned char *words, int count, unsigned char *out)
{
    for (int i = 0; i < count; ++i) {
        const unsigned char hi = words[2 * i];
        const unsigned char lo = words[2 * i + 1];
        out[2 * i] = lo;
        out[2 * i + 1] = hi;
    }
    return 2 * count;
}

int storeBits(const unsigned char *items, int count, int unitBytes, unsigned char *out)
{
    // Packed in place: byte k of the result is written after items 8k..8k+7 are read.
    for (int k = 0; k < (count + 7) / 8; ++k) {
        unsigned char byte = 0;
        for (int i = 8 * k; i < std::min(count, 8 * k + 8); ++i) {
            bool on = false;
            for (int j = 0; j < unitBytes; ++j)
                on = on || (unitBytes == 2 ? items[unitBytes * i + j] != '0' : items[i] != 0);
            if (on)
                byte |= quint8(1u << (i % 8));
        }
        out[k] = byte;
    }
    return (count + 7) / 8;
}

unsigned char *putHex(unsigned char *p, unsigned value, int digits)
{
    static const char hex[] = "0123456789ABCDEF";
    for (int i = digits - 1; i >= 0; --i)
        *p++ = quint8(hex[(value >> (4 * i)) & 0xF]);
    return p;
}

namespace {

// The value of each upper-case hex digit, and NoDigit for every other
// character: a table look-up in place of two range tests per character, as
// the answers of a 255-word read carry over a thousand of them.
struct HexDigits
{
    static constexpr quint8 NoDigit = 0xFF;
    quint8 value[256];
    constexpr HexDigits() : value()
    {
        for (int c = 0; c < 256; ++c)
            value[c] = c >= '0' && c <= '9' ? quint8(c - '0') : (c >= 'A' && c <= 'F' ? quint8(c - 'A' + 10) : NoDigit);
    }
};

constexpr HexDigits kHexDigits;

} // namespace

bool hexValue(const unsigned char *p, int digits, unsigned *value)
{
    unsigned v = 0;
    for (int i = 0; i < digits; ++i) {
        const unsigned d = kHexDigits.value[p[i]];
        if (d > 0xF)
            return false;
        v = v << 4 | d;
    }
    *value = v;
    return true;
}

namespace {

constexpr quint64 bytesOf(quint8 b)
{
    return quint64(b) * 0x0101010101010101ull;
}

// Two words of four hex digits, `t` their eight characters as loaded low
// byte first, into *words: the low byte of the first word, its high byte,
// then those of the second. False when a character is no upper-case hex
// digit. Each byte's range tests add a bias that carries into its top bit
// only, once bytes with that bit set are refused.
bool twoHexWords(quint64 t, quint32 *words)
{
    const quint64 top = bytesOf(0x80);
    const quint64 atLeast0 = t + bytesOf(0x80 - '0');
    const quint64 past9 = t + bytesOf(0x80 - '9' - 1);
    const quint64 atLeastA = t + bytesOf(0x80 - 'A');
    const quint64 pastF = t + bytesOf(0x80 - 'F' - 1);
    const quint64 letter = atLeastA & ~pastF & top;
    const quint64 digit = atLeast0 & ~past9 & top;
    if ((t & top) != 0 || (digit | letter) != top)
        return false;
    // Digit values, one a byte ('A' & 0xF is 1: a letter adds 9), then each
    // pair of digits into the low byte of its 16 bits.
    const quint64 nibbles = (t & bytesOf(0x0F)) + (letter >> 7) * 9;
    const quint64 pairs = ((nibbles & 0x000F000F000F000Full) << 4) | ((nibbles >> 8) & 0x000F000F000F000Full);
    // The four bytes together, in the characters' order, then each word's
    // two bytes swapped: the first pair of digits is the high byte.
    quint64 packed = (pairs | (pairs >> 8)) & 0x0000FFFF0000FFFFull;
    packed = (packed | (packed >> 16)) & 0xFFFFFFFFull;
    *words = quint32(((packed & 0x00FF00FFu) << 8) | ((packed >> 8) & 0x00FF00FFu));
    return true;
}

} // namespace

bool hexWords(const unsigned char *text, int words, unsigned char *out)
{
    // Two words at a time: a 255-word answer has over a thousand digits.
    for (; words >= 2; words -= 2, text += 8, out += 4) {
        quint64 t;
        std::memcpy(&t, text, sizeof t);
        t = qFromLittleEndian(t);
        quint32 pair;
        if (!twoHexWords(t, &pair))
            return false;
        pair = qToLittleEndian(pair);
        std::memcpy(out, &pair, sizeof pair);
    }
    if (words == 1) {
        const unsigned a = kHexDigits.value[text[0]];
        const unsigned b = kHexDigits.value[text[1]];
        const unsigned c = kHexDigits.value[text[2]];
        const unsigned d = kHexDigits.value[text[3]];
        if ((a | b | c | d) > 0xF)
            return false;
        out[0] = quint8(c << 4 | d);
        out[1] = quint8(a << 4 | b);
    }
    return true;
}

quint8 fcs(const unsigned char *p, int len)
{
    quint8 x = 0;
    for (int i = 0; i < len; ++i)
        x ^= p[i];
    return x;
}

} // namespace FinsCodec
