#ifndef ADDRTYPEINFO_H
#define ADDRTYPEINFO_H

#include <QtGlobal>

// Area record a protocol gives for a tag; the engine itself reads only unitSize.
struct AddrTypeInfo
{
    qint32 hmiStart = 0;       // first panel-side address of the area
    qint32 protocolStart = 0;  // first protocol address of the area
    qint32 elementCount = 0;   // elements in the area
    qint32 unitSize = 0;       // bytes per element, 0 for a bit area
};

#endif
