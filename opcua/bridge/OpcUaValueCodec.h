#ifndef OPCUAVALUECODEC_H
#define OPCUAVALUECODEC_H

#include "UaVariant.h"

// Values between the stack's variants and the caller's byte buffers, by the
// node record's data type (1 Boolean ... 11 Double, 12 String): numbers in
// their size in the machine's order, texts as UTF-8 followed by a NUL.
// A value of another type is converted: numbers by range-checked casts
// (floating values to the nearest integer), Boolean as 0 and 1, texts to and
// from numbers; what does not convert, or does not fit, reads as 0.
class OpcUaValueCodec
{
public:
    // Bytes of one element of a numeric type (1..11), 0 for the others.
    static int typeSize(int dataType);
    static bool isValueType(int dataType) { return dataType >= 1 && dataType <= 12; }

    // Stores element index of value as dataType into buffer and returns the
    // bytes stored (a String: at most capacity - 1 bytes and a NUL, the
    // length without it). dataType 0 stores nothing.
    static int storeElement(const UaVariant &value, size_t index, int dataType, void *buffer, int capacity);
    // One value of dataType from bytes: numbers take at most their size (the
    // length is lowered to it) into zeroed bytes; a String is the
    // NUL-terminated text at bytes; dataType 0 gives an empty value.
    static UaVariant makeScalar(int dataType, const void *bytes, int &length);
    // Every element of value converted to dataType, in the same shape.
    static UaVariant toTypedArray(const UaVariant &value, int dataType);
    // Replaces element position of a typed array of dataType.
    static void replaceElement(UaVariant &array, size_t position, int dataType, const void *bytes, int &length);
};

#endif
