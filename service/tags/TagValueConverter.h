#ifndef TAGVALUECONVERTER_H
#define TAGVALUECONVERTER_H

#include <QString>
#include <QVariant>
#include <QVariantList>

// Raw tag bytes <-> tag values, and the form in which a value is stored on a
// tag node. Raw bytes are little-endian as the tag nodes and the panel's
// register memory hold them; a byte order other than 0 describes bytes still
// in a device's order (1 the bytes of each 16-bit word swapped, 2 the 16-bit
// halves of each 32-bit group swapped). Numbers convert without allocating.
class TagValueConverter
{
public:
    TagValueConverter() = delete;

    // "#####": the value of an online tag whose connection is down.
    static QString offlineText();
    static bool isOfflineText(const QVariant &value);
    // The value to show: the stored value when the tag is connected or not
    // online, else "#####".
    static QVariant displayValue(const QVariant &stored, bool connected, bool online);

    static int elementSize(int dataType);
    // Bytes between two elements of an array tag of `byteLength` bytes.
    static int elementStep(int dataType, int byteLength, int arrayCount);
    // 16-bit words that hold `byteLength` bytes (rounded up, at least 1).
    static int wordCount(int byteLength);

    // Copies `len` bytes from `src` to `dst` in `byteOrder` (an odd or short
    // tail is copied unchanged). `src` and `dst` may be the same buffer.
    static void reorder(const char *src, char *dst, int len, int byteOrder);

    // The value of a scalar tag from `rawSize` bytes at `raw`; a null value
    // with *ok false when the bytes are too few for the type.
    static QVariant toValue(const char *raw, int rawSize, int dataType, int byteLength, int byteOrder = 0,
                            bool *ok = nullptr);
    // The element values of an array tag (arrayCount elements).
    static QVariantList toArray(const char *raw, int rawSize, int dataType, int byteLength, int arrayCount,
                                int byteOrder = 0);
    // The bytes of `value` (range-checked) into `out`; false, `out`
    // untouched, when the value does not fit the type or the buffer.
    static bool toRaw(const QVariant &value, int dataType, int byteLength, char *out, int outSize,
                      int byteOrder = 0);

    // The value as a tag node stores it: numbers truncated toward zero and
    // range-checked, texts cut to the tag's capacity at a whole character.
    // A null QVariant with *ok false when the value is out of range or not
    // a number.
    static QVariant storedValue(const QVariant &value, int dataType, int byteLength, bool *ok);
    // `text` cut so that it fits a text tag of `byteLength` bytes with its
    // terminator: type 10 counts GBK bytes, type 14 UTF-16 units (two bytes).
    // A character (GBK double byte, surrogate pair) is never split.
    static QString fitText(const QString &text, int dataType, int byteLength);

    // `v` reinterpreted in the width of the tag's type: 8, 16 or 32 bits
    // sign-extended for types 1, 3, 5; the low 32 bits for types 6 and 12.
    static qlonglong bitTypeCast(int dataType, qlonglong v);

    // The text of a value as texts and references show it.
    static QString valueText(const QVariant &value);
};

#endif
