#ifndef TAGAREAINFO_H
#define TAGAREAINFO_H

#include <QtGlobal>

// Where a tag's area lies on the panel side, as the connection interface reports it.
struct TagAreaInfo
{
    qint32 hmiStart = 0;     // first panel-side address of the area
    qint32 elementCount = 0;
    quint8 unitSize = 0;     // bytes per element, 0 for a bit area
};

#endif
