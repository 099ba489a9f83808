#ifndef UDRUNTIME_ABSTRACTTAG_H
#define UDRUNTIME_ABSTRACTTAG_H

#include <QtGlobal>

namespace UDRuntime {

// Descriptor of one contiguous block of one area: shared by containers and frames.
struct AbstractTag
{
    quint32 start = 0;     // first element address; first bit address in a bit area
    quint32 area = 0;      // protocol area code
    quint8 unitSize = 0;   // bytes per element; 0 marks a bit area
    quint16 count = 0;     // elements, or bits in a bit area
    qint8 bit = -1;        // bit of a bit-in-word block, -1 for none

    void reset()
    {
        start = 0;
        area = 0;
        unitSize = 0;
        count = 0;
        bit = -1;
    }
};

} // namespace UDRuntime

#endif
