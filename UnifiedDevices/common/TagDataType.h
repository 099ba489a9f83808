#ifndef TAGDATATYPE_H
#define TAGDATATYPE_H

#include <QtGlobal>

// Element type of a tag as stored in the project.
enum TagDataType : qint32 {
    TagType_None = 0,
    TagType_Int8 = 1,
    TagType_UInt8 = 2,
    TagType_Int16 = 3,
    TagType_UInt16 = 4,
    TagType_Int32 = 5,
    TagType_UInt32 = 6,
    TagType_Float = 7,
    TagType_Double = 8,
    TagType_Bit = 9,
    TagType_String = 10,
    TagType_DateTime = 11,
    TagType_UInt32Kind = 12,
    TagType_Type13 = 13,
    TagType_WString = 14,
    TagType_Int64 = 15,
    TagType_UInt64 = 16
};

// Bytes of one element; any type beyond the table counts as one byte.
constexpr int tagDataTypeSize(TagDataType type)
{
    constexpr int sizes[17] = { 1, 1, 1, 2, 2, 4, 4, 4, 8, 1, 1, 8, 4, 4, 2, 8, 8 };
    const quint32 index = static_cast<quint32>(type);
    return index <= 16 ? sizes[index] : 1;
}

#endif
