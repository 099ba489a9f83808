#ifndef INTERNALTAGREGISTERS_H
#define INTERNALTAGREGISTERS_H

#include "RegAddr.h"

namespace UDRuntime { class TagNode; }

// Where an internal tag lives in the panel's register memory, and how many
// units an access of a number of its bytes takes: bits in the bit memory (one
// per bit-tag element, else every bit of the bytes), 16-bit words elsewhere,
// rounded up so that a 1-byte or odd-length tag keeps its last byte.
class InternalTagRegisters
{
public:
    InternalTagRegisters() = delete;

    static RegAddr address(const UDRuntime::TagNode *node, int count);
    static int unitCount(const UDRuntime::TagNode *node, int byteLength);
    // Bytes that hold `count` units of the node's area (at least 2 for words).
    static int bufferBytes(const UDRuntime::TagNode *node, int count);
};

#endif
