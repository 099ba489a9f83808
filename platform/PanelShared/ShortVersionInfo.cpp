/*
 * Packs version numbers into eight-byte records, unpacks them and orders them. Both compare
 * functions take the major number first, then a 32-bit word of bytes 1 to 4 in which byte 4 weighs
 * most. Moving a field to another of these bytes therefore changes the sort order as well as the
 * stored form.
 */
#include "ShortVersionInfo.h"

#include <QtCore/QVariant>

ShortVersionInfo ShortVersionInfo::fromULongLong(quint64 value)
{
    ShortVersionInfo v;
    // Takes the low 48 bits only; bits 48 to 63 of `value` are dropped.
    for (int i = 0; i < 6; ++i)
        v.bytes[i] = quint8(value >> (8 * i));
    return v;
}

ShortVersionInfo ShortVersionInfo::fromOldVersion(int value)
{
    ShortVersionInfo v;
    // For example 0x12345 puts 0x45 in byte 2, 0x30 in byte 3 (the nibble 3 moved up) and 0x12 in
    // byte 4.
    v.bytes[2] = quint8(value & 0xFF);
    v.bytes[3] = quint8(((value >> 8) & 0x0F) << 4);
    v.bytes[4] = quint8((value >> 12) & 0xFF);
    return v;
}

ShortVersionInfo ShortVersionInfo::fromVariant(const QVariant &value)
{
    // Only an exact quint64 is read as the packed form. Other types go through toInt(), which
    // gives 0 when the value does not convert.
    if (value.userType() == QMetaType::ULongLong)
        return fromULongLong(value.toULongLong());
    return fromOldVersion(value.toInt());
}

quint64 ShortVersionInfo::toULongLong() const
{
    quint64 value = 0;
    for (int i = 0; i < 8; ++i)
        value |= quint64(bytes[i]) << (8 * i);
    return value;
}

quint32 ShortVersionInfo::lowWord() const
{
    return quint32(bytes[1]) | (quint32(bytes[2]) << 8) | (quint32(bytes[3]) << 16)
        | (quint32(bytes[4]) << 24);
}

int ShortVersionInfo::compare(const ShortVersionInfo &a, const ShortVersionInfo &b)
{
    if (a.majorNumber() != b.majorNumber())
        return a.majorNumber() < b.majorNumber() ? -1 : 1;
    const quint32 la = a.lowWord();
    const quint32 lb = b.lowWord();
    return la == lb ? 0 : (la < lb ? -1 : 1);
}

void LongVersionInfo::toBytes(quint8 out[kRecordBytes]) const
{
    out[0] = kFormatTag;
    out[1] = quint8(build);
    out[2] = quint8(third);
    // Only four bits of `minor` survive, in the upper nibble: 5 is stored as 0x50, and 18 as 0x20.
    out[3] = quint8((minor & 0x0F) << 4);
    out[4] = extra;
    out[5] = quint8(major);
    out[6] = quint8(deviceStamp & 0xFF);
    out[7] = quint8(deviceStamp >> 8);
}

LongVersionInfo LongVersionInfo::fromBytes(const quint8 in[kRecordBytes])
{
    LongVersionInfo v;
    v.build = in[1];
    v.third = in[2];
    v.minor = quint16(in[3] >> 4);
    v.extra = in[4];
    v.major = in[5];
    v.deviceStamp = quint16(in[6] | (in[7] << 8));
    return v;
}

// Built through toBytes(), so the fields are cut exactly as in the record. Byte 0 and the device
// stamp stay out of the comparison.
quint32 LongVersionInfo::lowWord() const
{
    quint8 bytes[kRecordBytes];
    toBytes(bytes);
    return quint32(bytes[1]) | (quint32(bytes[2]) << 8) | (quint32(bytes[3]) << 16) | (quint32(bytes[4]) << 24);
}

int LongVersionInfo::compare(const LongVersionInfo &a, const LongVersionInfo &b)
{
    // Cut to eight bits as toBytes() does, so an object compares like its own record.
    const quint8 ma = quint8(a.major);
    const quint8 mb = quint8(b.major);
    if (ma != mb)
        return ma < mb ? -1 : 1;
    const quint32 la = a.lowWord();
    const quint32 lb = b.lowWord();
    return la == lb ? 0 : (la < lb ? -1 : 1);
}
