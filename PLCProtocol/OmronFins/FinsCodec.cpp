#include "FinsCodec.h"

#include "AbstractCmd.h"
#include "CmdOPType.h"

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

bool hexValue(const unsigned char *p, int digits, unsigned *value)
{
    unsigned v = 0;
    for (int i = 0; i < digits; ++i) {
        const unsigned char c = p[i];
        unsigned d = 0;
        if (c >= '0' && c <= '9')
            d = unsigned(c - '0');
        else if (c >= 'A' && c <= 'F')
            d = unsigned(c - 'A' + 10);
        else
            return false;
        v = v << 4 | d;
    }
    *value = v;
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
