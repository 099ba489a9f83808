/*
 * Turns a tag node and a byte length into the register access that covers it: the count from
 * unitCount goes into address and into bufferBytes, which sizes the caller's buffer.
 */
#include "InternalTagRegisters.h"

#include "RegisterMemory.h"
#include "TagNode.h"
#include "TagValueConverter.h"

#include <QtGlobal>

RegAddr InternalTagRegisters::address(const UDRuntime::TagNode *node, int count)
{
    RegAddr addr;
    addr.area = node->area;
    addr.address = node->address;
    addr.bit = node->bitOffset;
    addr.count = count;
    addr.indexed = node->indexed;
    addr.indexOffset = node->indexOffset;
    return addr;
}

int InternalTagRegisters::unitCount(const UDRuntime::TagNode *node, int byteLength)
{
    if (node->area == RegisterMemory::BitArea)
        return node->dataType == TagType_Bit ? qMax(1, byteLength) : qMax(1, byteLength) * 8;
    return TagValueConverter::wordCount(byteLength);
}

int InternalTagRegisters::bufferBytes(const UDRuntime::TagNode *node, int count)
{
    // Bits are packed eight to a byte, rounded up: 9 bits take (9 + 7) / 8 = 2 bytes.
    if (node->area == RegisterMemory::BitArea)
        return (qMax(1, count) + 7) / 8;
    return qMax(1, count) * 2;
}
