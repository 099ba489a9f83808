#ifndef SHORTVERSIONINFO_H
#define SHORTVERSIONINFO_H

#include "PanelSharedGlobal.h"
#include <QtCore/QtGlobal>

class QVariant;

// The packed 8-byte project version: byte 0 the format mark 5, byte 1 build,
// byte 2 third number, byte 3 minor number (low 4 bits in the high nibble),
// byte 4 minor bits 4-11, byte 5 major, bytes 6-7 zero. Copied as raw bytes.
//
// Ordering and equality look at the major byte, then at bytes 1 to 4 read as
// one little-endian word; byte 0 and bytes 6-7 take no part.
struct PANELSHARED_EXPORT ShortVersionInfo
{
    quint8 bytes[8] = { 5, 0, 0, 0, 0, 0, 0, 0 };

    static constexpr ShortVersionInfo make(int major, int minor, int third, int build)
    {
        ShortVersionInfo v;
        v.bytes[1] = quint8(build);
        v.bytes[2] = quint8(third);
        v.bytes[3] = quint8((minor & 0x0F) << 4);
        v.bytes[4] = quint8((minor >> 4) & 0xFF);
        v.bytes[5] = quint8(major);
        return v;
    }
    // The 64-bit form (byte 0 least significant); bits 48 to 63 are dropped.
    static ShortVersionInfo fromULongLong(quint64 value);
    // A version stored by older tools as a plain integer: third number in the
    // low byte, minor number above it; build and major are 0.
    static ShortVersionInfo fromOldVersion(int value);
    // A stored version: the 64-bit form when the variant holds a ULongLong,
    // else the old integer form.
    static ShortVersionInfo fromVariant(const QVariant &value);
    // The 8 bytes as they stand, byte 0 least significant.
    quint64 toULongLong() const;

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
    bool operator>(const ShortVersionInfo &o) const { return compare(*this, o) > 0; }
    bool operator<=(const ShortVersionInfo &o) const { return compare(*this, o) <= 0; }
    bool operator>=(const ShortVersionInfo &o) const { return compare(*this, o) >= 0; }
    bool operator==(const ShortVersionInfo &o) const { return compare(*this, o) == 0; }
    bool operator!=(const ShortVersionInfo &o) const { return compare(*this, o) != 0; }
};

// A program's version as the version texts show it, and its 8-byte record
// (toBytes/fromBytes, written field by field): byte 0 the format tag 5,
// byte 1 build, byte 2 third number, byte 3 minor number in its high nibble,
// byte 4 further version bits, byte 5 major, bytes 6-7 the device stamp
// (little-endian: byte 6 = 1, byte 7 = device type where the supervisor
// stamped the record, else 0).
//
// Ordering and equality look at the major number, then at bytes 1 to 4 read
// as one unsigned little-endian word; the tag and the stamp take no part.
struct PANELSHARED_EXPORT LongVersionInfo
{
    static constexpr int kRecordBytes = 8;
    static constexpr quint8 kFormatTag = 5;

    quint16 major = 0;
    quint16 minor = 0;
    quint16 third = 0;
    quint16 build = 0;
    quint8 extra = 0;
    quint16 deviceStamp = 0;

    // The stamp of a device type: low byte 1, high byte the type.
    static constexpr quint16 stampFor(int deviceType) { return quint16(1u | (quint32(deviceType & 0xFF) << 8)); }

    void toBytes(quint8 out[kRecordBytes]) const;
    static LongVersionInfo fromBytes(const quint8 in[kRecordBytes]);
    // Bytes 1 to 4 of the record as one unsigned little-endian number.
    quint32 lowWord() const;

    // <0, 0 or >0: major first, then the low word.
    static int compare(const LongVersionInfo &a, const LongVersionInfo &b);
    bool operator<(const LongVersionInfo &o) const { return compare(*this, o) < 0; }
    bool operator>(const LongVersionInfo &o) const { return compare(*this, o) > 0; }
    bool operator<=(const LongVersionInfo &o) const { return compare(*this, o) <= 0; }
    bool operator>=(const LongVersionInfo &o) const { return compare(*this, o) >= 0; }
    bool operator==(const LongVersionInfo &o) const { return compare(*this, o) == 0; }
    bool operator!=(const LongVersionInfo &o) const { return compare(*this, o) != 0; }
};

// The build constant of the panel's programs.
inline constexpr LongVersionInfo kPanelBuildVersion = { 1, 4, 0, 76 };

// The versions of the configuration tool at which project data or behaviour
// changed. Code keeps the older behaviour for an older project by testing
// HMIMetaInfo::projectVersion() against one of them.
inline constexpr ShortVersionInfo VERSION_1_4_0_76 = ShortVersionInfo::make(1, 4, 0, 76);
inline constexpr ShortVersionInfo VERSION_0_7_0_0 = ShortVersionInfo::make(0, 7, 0, 0);
inline constexpr ShortVersionInfo VERSION_0_8_0_0 = ShortVersionInfo::make(0, 8, 0, 0);
inline constexpr ShortVersionInfo VERSION_0_8_1_0 = ShortVersionInfo::make(0, 8, 1, 0);
inline constexpr ShortVersionInfo VERSION_0_8_7_3 = ShortVersionInfo::make(0, 8, 7, 3);
inline constexpr ShortVersionInfo VERSION_0_8_8_8 = ShortVersionInfo::make(0, 8, 8, 8);
inline constexpr ShortVersionInfo VERSION_0_8_8_9 = ShortVersionInfo::make(0, 8, 8, 9);
inline constexpr ShortVersionInfo VERSION_0_8_8_11 = ShortVersionInfo::make(0, 8, 8, 11);
inline constexpr ShortVersionInfo VERSION_0_8_8_15 = ShortVersionInfo::make(0, 8, 8, 15);
inline constexpr ShortVersionInfo VERSION_0_8_8_20 = ShortVersionInfo::make(0, 8, 8, 20);
inline constexpr ShortVersionInfo VERSION_0_8_8_22 = ShortVersionInfo::make(0, 8, 8, 22);
inline constexpr ShortVersionInfo VERSION_0_8_8_30 = ShortVersionInfo::make(0, 8, 8, 30);
inline constexpr ShortVersionInfo VERSION_0_8_8_31 = ShortVersionInfo::make(0, 8, 8, 31);
inline constexpr ShortVersionInfo VERSION_0_8_8_32 = ShortVersionInfo::make(0, 8, 8, 32);
inline constexpr ShortVersionInfo VERSION_0_8_8_36 = ShortVersionInfo::make(0, 8, 8, 36);
inline constexpr ShortVersionInfo VERSION_0_8_9_0 = ShortVersionInfo::make(0, 8, 9, 0);
inline constexpr ShortVersionInfo VERSION_0_9_0_2 = ShortVersionInfo::make(0, 9, 0, 2);
inline constexpr ShortVersionInfo VERSION_0_9_0_4 = ShortVersionInfo::make(0, 9, 0, 4);
inline constexpr ShortVersionInfo VERSION_0_9_0_5 = ShortVersionInfo::make(0, 9, 0, 5);
inline constexpr ShortVersionInfo VERSION_0_9_0_9 = ShortVersionInfo::make(0, 9, 0, 9);
inline constexpr ShortVersionInfo VERSION_1_0_0_0 = ShortVersionInfo::make(1, 0, 0, 0);
inline constexpr ShortVersionInfo VERSION_1_0_0_2 = ShortVersionInfo::make(1, 0, 0, 2);
inline constexpr ShortVersionInfo VERSION_1_0_0_4 = ShortVersionInfo::make(1, 0, 0, 4);
inline constexpr ShortVersionInfo VERSION_1_2_0_1 = ShortVersionInfo::make(1, 2, 0, 1);
inline constexpr ShortVersionInfo VERSION_1_2_0_14 = ShortVersionInfo::make(1, 2, 0, 14);
inline constexpr ShortVersionInfo VERSION_1_2_0_30 = ShortVersionInfo::make(1, 2, 0, 30);
inline constexpr ShortVersionInfo VERSION_1_3_0_1 = ShortVersionInfo::make(1, 3, 0, 1);
inline constexpr ShortVersionInfo VERSION_1_4_0_1 = ShortVersionInfo::make(1, 4, 0, 1);
inline constexpr ShortVersionInfo VERSION_1_4_0_41 = ShortVersionInfo::make(1, 4, 0, 41);
inline constexpr ShortVersionInfo VERSION_1_4_0_43 = ShortVersionInfo::make(1, 4, 0, 43);
inline constexpr ShortVersionInfo VERSION_1_4_0_44 = ShortVersionInfo::make(1, 4, 0, 44);
inline constexpr ShortVersionInfo VERSION_1_4_0_47 = ShortVersionInfo::make(1, 4, 0, 47);
inline constexpr ShortVersionInfo VERSION_1_4_0_48 = ShortVersionInfo::make(1, 4, 0, 48);
inline constexpr ShortVersionInfo VERSION_1_4_0_54 = ShortVersionInfo::make(1, 4, 0, 54);
inline constexpr ShortVersionInfo VERSION_1_4_0_55 = ShortVersionInfo::make(1, 4, 0, 55);
inline constexpr ShortVersionInfo VERSION_1_4_0_58 = ShortVersionInfo::make(1, 4, 0, 58);
inline constexpr ShortVersionInfo VERSION_1_4_0_60 = ShortVersionInfo::make(1, 4, 0, 60);
inline constexpr ShortVersionInfo VERSION_1_4_0_71 = ShortVersionInfo::make(1, 4, 0, 71);
inline constexpr ShortVersionInfo VERSION_1_4_0_73 = ShortVersionInfo::make(1, 4, 0, 73);

// The whole list: the newest version three times, then the others in
// ascending order.
inline constexpr int kProjectVersionConstantCount = 41;
inline constexpr ShortVersionInfo projectVersionConstants[kProjectVersionConstantCount] = {
    VERSION_1_4_0_76, VERSION_1_4_0_76, VERSION_1_4_0_76,
    VERSION_0_7_0_0, VERSION_0_8_0_0, VERSION_0_8_1_0, VERSION_0_8_7_3, VERSION_0_8_8_8,
    VERSION_0_8_8_9, VERSION_0_8_8_11, VERSION_0_8_8_15, VERSION_0_8_8_20, VERSION_0_8_8_22,
    VERSION_0_8_8_30, VERSION_0_8_8_31, VERSION_0_8_8_32, VERSION_0_8_8_36, VERSION_0_8_9_0,
    VERSION_0_9_0_2, VERSION_0_9_0_4, VERSION_0_9_0_5, VERSION_0_9_0_9, VERSION_1_0_0_0,
    VERSION_1_0_0_2, VERSION_1_0_0_4, VERSION_1_2_0_1, VERSION_1_2_0_14, VERSION_1_2_0_30,
    VERSION_1_3_0_1, VERSION_1_4_0_1, VERSION_1_4_0_41, VERSION_1_4_0_43, VERSION_1_4_0_44,
    VERSION_1_4_0_47, VERSION_1_4_0_48, VERSION_1_4_0_54, VERSION_1_4_0_55, VERSION_1_4_0_58,
    VERSION_1_4_0_60, VERSION_1_4_0_71, VERSION_1_4_0_73,
};

#endif
