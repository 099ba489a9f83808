#include "ShortVersionInfo.h"

#include <QtCore/QVariant>

ShortVersionInfo ShortVersionInfo::fromULongLong(quint64 value)
{
    ShortVersionInfo v;
    for (int i = 0; i < 6; ++i)
        v.bytes[i] = quint8(value >> (8 * i));
    return v;
}

ShortVersionInfo ShortVersionInfo::fromOldVersion(int value)
{
    ShortVersionInfo v;
    v.bytes[2] = quint8(value & 0xFF);
    v.bytes[3] = quint8(((value >> 8) & 0x0F) << 4);
    v.bytes[4] = quint8((value >> 12) & 0xFF);
    return v;
}

ShortVersionInfo ShortVersionInfo::fromVariant(const QVariant &value)
{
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
