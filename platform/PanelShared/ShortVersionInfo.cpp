#include "ShortVersionInfo.h"

ShortVersionInfo ShortVersionInfo::make(int major, int minor, int third, int build)
{
    ShortVersionInfo v;
    v.bytes[1] = quint8(build);
    v.bytes[2] = quint8(third);
    v.bytes[3] = quint8((minor & 0x0F) << 4);
    v.bytes[4] = quint8((minor >> 4) & 0xFF);
    v.bytes[5] = quint8(major);
    return v;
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
