#ifndef S7VALUEORDER_H
#define S7VALUEORDER_H

#include "TagDataType.h"

#include <utility>

// Byte order of S7 values: controllers keep numbers most significant byte
// first, the panel least significant first. Each conversion is its own
// inverse, so it serves reading and writing alike.
namespace S7ValueOrder {

inline void swapPairs(unsigned char *data, int len)
{
    for (int i = 0; i + 1 < len; i += 2)
        std::swap(data[i], data[i + 1]);
}

inline void reverseGroups(unsigned char *data, int len, int group)
{
    for (int i = 0; i + group <= len; i += group) {
        for (int a = i, b = i + group - 1; a < b; ++a, --b)
            std::swap(data[a], data[b]);
    }
}

// Converts the elements of a tag of the type between controller and panel order.
inline void convertByType(int dataType, unsigned char *data, int len)
{
    switch (dataType) {
    case TagType_Int16:
    case TagType_UInt16:
        swapPairs(data, len);
        break;
    case TagType_Int32:
    case TagType_UInt32:
    case TagType_Float:
        reverseGroups(data, len, 4);
        break;
    case TagType_Double:
    case TagType_Int64:
    case TagType_UInt64:
        reverseGroups(data, len, 8);
        break;
    default:
        break;
    }
}

} // namespace S7ValueOrder

#endif
