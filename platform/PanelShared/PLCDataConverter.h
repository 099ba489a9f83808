#ifndef PLCDATACONVERTER_H
#define PLCDATACONVERTER_H

#include "PanelSharedGlobal.h"
#include <QtCore/QVariant>

// Values <-> raw tag bytes as the panel's register memory holds them
// (little-endian). `dataType` takes the TagDataType numbers:
// 0 none, 1 int8, 2 uint8, 3 int16, 4 uint16, 5 int32, 6 uint32, 7 float,
// 8 double, 9 bit, 10 8-bit text, 11 date-time (ms since the epoch, 8 bytes),
// 12 uint32, 13 int32, 14 16-bit text, 15 int64, 16 uint64.
// `byteLength` is the tag's byte length: numbers use their element size (and
// need byteLength >= that size), texts use byteLength bytes.
class PANELSHARED_EXPORT PLCDataConverter
{
public:
    PLCDataConverter() = delete;

    // Bytes of one element of the type (1 for any unknown type).
    static int elementSize(int dataType);
    // Bytes that a value of the type occupies for a tag of byteLength bytes.
    static int rawSize(int dataType, int byteLength);

    // The value of tag bytes; a null variant with *ok false when `raw` is null
    // or shorter than the type needs.
    static QVariant toVariant(const char *raw, int dataType, int byteLength, bool *ok = nullptr);

    // Writes the bytes of `value` into `out` (rawSize bytes). False, with
    // `out` untouched, when the value is not a number of the type's range, a
    // text does not parse, or `outSize` (byteLength when -1) is too small.
    static bool toRawDataWithCheck(const QVariant &value, int dataType, int byteLength, char *out,
                                   int outSize = -1);
    // As above without the range check: numbers are truncated to the type.
    static bool toRawDataNoCheck(const QVariant &value, int dataType, int byteLength, char *out);

private:
    static bool toRaw(const QVariant &value, int dataType, int byteLength, char *out, int outSize,
                      bool check);
};

#endif
