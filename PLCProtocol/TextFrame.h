#ifndef TEXTFRAME_H
#define TEXTFRAME_H

#include "PhysicalDevice.h"

#include <QtGlobal>

// Digits and answer reception shared by the drivers of text and small binary
// protocols. Plain functions: the fuzz targets link them without a device.
namespace TextFrame {

// `value` as `digits` decimal digits (the lowest ones when it has more).
inline unsigned char *putDecimal(unsigned char *p, quint32 value, int digits)
{
    for (int i = digits - 1; i >= 0; --i) {
        p[i] = quint8('0' + value % 10);
        value /= 10;
    }
    return p + digits;
}

// `value` as `digits` upper-case (or lower-case) hexadecimal digits.
inline unsigned char *putHex(unsigned char *p, quint32 value, int digits, bool lower = false)
{
    const char *set = lower ? "0123456789abcdef" : "0123456789ABCDEF";
    for (int i = digits - 1; i >= 0; --i) {
        p[i] = quint8(set[value & 0xF]);
        value >>= 4;
    }
    return p + digits;
}

inline unsigned char *putText(unsigned char *p, const char *text)
{
    while (*text)
        *p++ = quint8(*text++);
    return p;
}

// The decimal digits needed for value, at least `least`.
inline int decimalDigits(quint32 value, int least)
{
    int n = 1;
    for (quint32 v = value; v >= 10; v /= 10)
        ++n;
    return n < least ? least : n;
}

inline int hexDigit(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// `digits` hexadecimal digits (either case) at p; false on any other character.
inline bool hexValue(const unsigned char *p, int digits, quint32 *value)
{
    quint32 v = 0;
    for (int i = 0; i < digits; ++i) {
        const int d = hexDigit(p[i]);
        if (d < 0)
            return false;
        v = v << 4 | quint32(d);
    }
    *value = v;
    return true;
}

// `digits` decimal digits at p (at most 10); false on any other character or
// a value above `limit`.
inline bool decimalValue(const unsigned char *p, int digits, quint64 limit, quint32 *value)
{
    quint64 v = 0;
    for (int i = 0; i < digits; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return false;
        v = v * 10 + quint64(p[i] - '0');
    }
    if (v > limit)
        return false;
    *value = quint32(v);
    return true;
}

inline quint8 byteSum(const unsigned char *p, int len)
{
    quint32 s = 0;
    for (int i = 0; i < len; ++i)
        s += p[i];
    return quint8(s);
}

inline quint8 xorSum(const unsigned char *p, int len)
{
    quint8 x = 0;
    for (int i = 0; i < len; ++i)
        x ^= p[i];
    return x;
}

// The answer read on: until `want` bytes arrived, the answer is whole
// (`whole(buffer, n)`), a read fails, or `emptyAllowed` reads in a row bring
// nothing (each waits the line's time-out). Returns the bytes held, or the
// failed read's negative result when nothing arrived.
template <typename Whole>
int readAnswer(UDRuntime::PhysicalDevice *line, unsigned char *buffer, int want, int emptyAllowed, Whole whole)
{
    int n = 0;
    int empty = 0;
    while (n < want) {
        const int got = line->read(buffer + n, want - n);
        if (got < 0)
            return n > 0 ? n : got;
        if (got == 0) {
            if (++empty >= emptyAllowed)
                break;
            continue;
        }
        empty = 0;
        n += got;
        if (whole(buffer, n))
            break;
    }
    return n;
}

} // namespace TextFrame

#endif
