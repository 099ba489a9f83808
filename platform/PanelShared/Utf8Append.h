#ifndef UTF8APPEND_H
#define UTF8APPEND_H

#include <QByteArray>
#include <QChar>

// The UTF-8 bytes of the code point at `at` appended to `out`, `at` left on
// its last UTF-16 unit (past the low half of a pair); false at an unpaired
// surrogate, which each caller replaces its own way. Writers of large or
// frequent texts use it to fill a buffer they keep, allocating nothing.
inline bool appendUtf8(QByteArray &out, const QChar *&at, const QChar *end)
{
    const ushort u = at->unicode();
    if (u < 0x80) {
        out.append(char(u));
    } else if (u < 0x800) {
        out.append(char(0xc0 | (u >> 6)));
        out.append(char(0x80 | (u & 0x3f)));
    } else if (!QChar::isSurrogate(u)) {
        out.append(char(0xe0 | (u >> 12)));
        out.append(char(0x80 | ((u >> 6) & 0x3f)));
        out.append(char(0x80 | (u & 0x3f)));
    } else if (QChar::isHighSurrogate(u) && at + 1 != end && at[1].isLowSurrogate()) {
        const uint code = QChar::surrogateToUcs4(u, at[1].unicode());
        ++at;
        out.append(char(0xf0 | (code >> 18)));
        out.append(char(0x80 | ((code >> 12) & 0x3f)));
        out.append(char(0x80 | ((code >> 6) & 0x3f)));
        out.append(char(0x80 | (code & 0x3f)));
    } else {
        return false;
    }
    return true;
}

#endif
