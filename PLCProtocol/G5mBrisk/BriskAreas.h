#ifndef BRISKAREAS_H
#define BRISKAREAS_H

#include "AddrTypeInfo.h"

#include <QtGlobal>

namespace UDRuntime {
class AbstractCmd;
class TagNode;
}

// The one bit-addressed memory of the G5M and Brisk controllers: the area
// rows (protocol starts are bit addresses), and a block's bit address and
// bit count.
namespace BriskAreas {

bool row(int area, AddrTypeInfo &info);
// Bit address and bit count of a block frame; false outside the table.
bool block(const UDRuntime::AbstractCmd &cmd, quint32 &address, quint32 &bits, bool &wordArea);

inline void putLe32(unsigned char *p, quint32 v)
{
    p[0] = quint8(v);
    p[1] = quint8(v >> 8);
    p[2] = quint8(v >> 16);
    p[3] = quint8(v >> 24);
}

inline quint32 le32(const unsigned char *p)
{
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

} // namespace BriskAreas

#endif
