#ifndef SHORTVERSIONINFO_H
#define SHORTVERSIONINFO_H

#include "PanelSharedGlobal.h"
#include <QtCore/QtGlobal>

// The packed 8-byte project version: byte 0 the format mark 5, byte 1 build,
// byte 2 third number, byte 3 minor number (low 4 bits in the high nibble),
// byte 4 minor bits 4-11, byte 5 major, bytes 6-7 zero. Copied as raw bytes.
struct PANELSHARED_EXPORT ShortVersionInfo
{
    quint8 bytes[8] = { 5, 0, 0, 0, 0, 0, 0, 0 };

    static ShortVersionInfo make(int major, int minor, int third, int build);

    int majorNumber() const { return bytes[5]; }
    int minorNumber() const { return (bytes[3] >> 4) | (bytes[4] << 4); }
    int thirdNumber() const { return bytes[2]; }
    int buildNumber() const { return bytes[1]; }
    // Bytes 1 to 4 as one unsigned little-endian number: what callers compare
    // after the major byte.
    quint32 lowWord() const;

    // <0, 0 or >0: major first, then the low word.
    static int compare(const ShortVersionInfo &a, const ShortVersionInfo &b);
    bool operator<(const ShortVersionInfo &o) const { return compare(*this, o) < 0; }
    bool operator>=(const ShortVersionInfo &o) const { return compare(*this, o) >= 0; }
    bool operator==(const ShortVersionInfo &o) const { return compare(*this, o) == 0; }
};

// An unpacked version, as the version texts show it.
struct LongVersionInfo
{
    quint16 major = 0;
    quint16 minor = 0;
    quint16 third = 0;
    quint16 build = 0;
};

#endif
