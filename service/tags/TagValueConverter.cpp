/*
 * Converts between raw tag bytes and QVariant values, and brings values into the range and length
 * a tag can hold. Reading goes through toValue(), which calls reorder() before PLCDataConverter
 * decodes the bytes; toArray() repeats this per element. Writing in toRaw() runs the other way:
 * encode first, then reorder in place. storedValue() sends numbers to storedNumber() and texts to
 * fitText(), which measures them in the tag's own encoding. The only shared state is the offline
 * text and the codec, both created on first use and kept.
 */
#include "TagValueConverter.h"
#include "TagDataType.h"

#include "PLCDataConverter.h"

#include <QTextCodec>

#include <cmath>
#include <cstring>

namespace {

const QString &placeholder()
{
    static const QString text = QStringLiteral("#####");
    return text;
}

QTextCodec *byteTextCodec()
{
    // A Qt build may lack GBK, so Latin-1 stands in and callers need no null check. The static is
    // initialised once, even when several threads call.
    static QTextCodec *const codec = [] {
        QTextCodec *c = QTextCodec::codecForName("GBK");
        return c ? c : QTextCodec::codecForName("ISO-8859-1");
    }();
    return codec;
}

bool isText(int dataType)
{
    return dataType == TagType_String || dataType == TagType_WString;
}

struct Range
{
    double low;
    double high;
    bool wide;   // stored as qlonglong
};

// False for types without an integer range, such as float, double and the texts. The 64-bit limits
// lie below 2^53, so a double holds every whole number between them exactly.
bool numericRange(int dataType, Range *r)
{
    switch (dataType) {
    case TagType_Int8: *r = { -128, 127, false }; return true;
    case TagType_UInt8: *r = { 0, 255, false }; return true;
    case TagType_Int16: *r = { -32768, 32767, false }; return true;
    case TagType_UInt16: *r = { 0, 65535, false }; return true;
    case TagType_Int32: *r = { -2147483648.0, 2147483647.0, true }; return true;
    case TagType_UInt32: case TagType_UInt32Kind: *r = { 0, 4294967295.0, true }; return true;
    case TagType_Bit: *r = { 0, 1, false }; return true;
    case TagType_Int64: *r = { -154325790816159.0, 154325790816159.0, true }; return true;
    case TagType_UInt64: *r = { 0, 154325790816159.0, true }; return true;
    default: return false;
    }
}

QVariant storedNumber(const QVariant &value, int dataType, bool *ok)
{
    bool converted = false;
    const double d = value.toDouble(&converted);
    *ok = false;
    if (!converted || std::isnan(d))
        return QVariant();
    if (dataType == TagType_Float) {
        *ok = true;
        return QVariant(float(d));
    }
    if (dataType == TagType_Double) {
        *ok = true;
        return QVariant(d);
    }
    Range range{};
    if (!numericRange(dataType, &range))
        return QVariant();
    // Truncation comes before the range check, so 255.9 fits an 8-bit unsigned tag as 255 and -0.9
    // becomes 0, while 256 is refused. An infinity fails the comparison too.
    const double whole = std::trunc(d);
    if (!(whole >= range.low && whole <= range.high))
        return QVariant();
    *ok = true;
    return range.wide ? QVariant(qlonglong(whole)) : QVariant(int(whole));
}

// Length in UTF-16 units of the character at i (a surrogate pair is one).
int characterLength(const QString &text, int i)
{
    if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return 2;
    return 1;
}

int storedBytes(const QString &text, int dataType)
{
    if (dataType == TagType_WString)
        return text.size() * 2;
    return byteTextCodec()->fromUnicode(text).size();
}

int characterBytes(const QString &text, int i, int units, int dataType)
{
    if (dataType == TagType_WString)
        return units * 2;
    return qMax(1, byteTextCodec()->fromUnicode(text.constData() + i, units).size());
}

} // namespace

QString TagValueConverter::offlineText()
{
    return placeholder();
}

bool TagValueConverter::isOfflineText(const QVariant &value)
{
    return value.userType() == QMetaType::QString && value.toString() == placeholder();
}

QVariant TagValueConverter::displayValue(const QVariant &stored, bool connected, bool online)
{
    return (connected || !online) ? stored : QVariant(placeholder());
}

int TagValueConverter::elementSize(int dataType)
{
    return tagDataTypeSize(static_cast<TagDataType>(dataType));
}

int TagValueConverter::elementStep(int dataType, int byteLength, int arrayCount)
{
    // For a text array byteLength covers the whole array: 40 bytes in 4 elements give a step of
    // 10. Other types ignore both byteLength and arrayCount.
    if (isText(dataType))
        return arrayCount > 0 ? qMax(0, byteLength) / arrayCount : 0;
    return elementSize(dataType);
}

int TagValueConverter::wordCount(int byteLength)
{
    // 5 bytes give 3 words, and 0 bytes still give 1.
    return qMax(1, (byteLength + 1) / 2);
}

void TagValueConverter::reorder(const char *src, char *dst, int len, int byteOrder)
{
    if (!src || !dst || len <= 0)
        return;
    int done = 0;
    if (byteOrder == 1) {
        for (; done + 2 <= len; done += 2) {
            // Both bytes are read before either is written, which lets src and dst be the same
            // buffer. Bytes 1 2 3 become 2 1 3.
            const char a = src[done];
            const char b = src[done + 1];
            dst[done] = b;
            dst[done + 1] = a;
        }
    } else if (byteOrder == 2) {
        for (; done + 4 <= len; done += 4) {
            char group[4];
            // The copy in `group` serves the same purpose for four bytes: 1 2 3 4 become 3 4 1 2.
            // Each order undoes itself when applied twice, so reading and writing can share this
            // method.
            std::memcpy(group, src + done, 4);
            dst[done] = group[2];
            dst[done + 1] = group[3];
            dst[done + 2] = group[0];
            dst[done + 3] = group[1];
        }
    }
    if (src != dst)
        std::memmove(dst + done, src + done, size_t(len - done));
}

QVariant TagValueConverter::toValue(const char *raw, int rawSize, int dataType, int byteLength, int byteOrder,
                                    bool *ok)
{
    if (ok)
        *ok = false;
    const int needed = PLCDataConverter::rawSize(dataType, byteLength);
    if (!raw || needed > rawSize || dataType < 0 || dataType > 16)
        return QVariant();
    if (byteOrder != 1 && byteOrder != 2)
        return PLCDataConverter::toVariant(raw, dataType, byteLength, ok);
    if (needed <= 8) {
        char ordered[8];
        reorder(raw, ordered, needed, byteOrder);
        return PLCDataConverter::toVariant(ordered, dataType, byteLength, ok);
    }
    QByteArray ordered(needed, Qt::Uninitialized);
    reorder(raw, ordered.data(), needed, byteOrder);
    return PLCDataConverter::toVariant(ordered.constData(), dataType, byteLength, ok);
}

QVariantList TagValueConverter::toArray(const char *raw, int rawSize, int dataType, int byteLength, int arrayCount,
                                        int byteOrder)
{
    QVariantList values;
    if (arrayCount < 1 || !raw)
        return values;
    const int step = elementStep(dataType, byteLength, arrayCount);
    const int elementLength = isText(dataType) ? step : elementSize(dataType);
    values.reserve(arrayCount);
    for (int i = 0; i < arrayCount; ++i) {
        // 64 bits keep a large index times the step from overflowing. Elements without enough
        // bytes become null instead of being dropped, so the list keeps arrayCount entries. With
        // step 2 and rawSize 5, a third two-byte element has one byte left and toValue() refuses
        // it.
        const qint64 offset = qint64(i) * step;
        if (offset > rawSize) {
            values.append(QVariant());
            continue;
        }
        values.append(toValue(raw + offset, rawSize - int(offset), dataType, elementLength, byteOrder));
    }
    return values;
}

bool TagValueConverter::toRaw(const QVariant &value, int dataType, int byteLength, char *out, int outSize,
                              int byteOrder)
{
    if (!PLCDataConverter::toRawDataWithCheck(value, dataType, byteLength, out, outSize))
        return false;
    reorder(out, out, PLCDataConverter::rawSize(dataType, byteLength), byteOrder);
    return true;
}

QVariant TagValueConverter::storedValue(const QVariant &value, int dataType, int byteLength, bool *ok)
{
    Range range;
    // The range only tells here whether the type is an integer one; storedNumber() looks it up
    // again. Types that are neither numbers nor texts pass through unchanged. Unlike in toValue(),
    // `ok` must not be null.
    if (dataType == TagType_Float || dataType == TagType_Double || numericRange(dataType, &range))
        return storedNumber(value, dataType, ok);
    *ok = true;
    if (isText(dataType))
        return fitText(value.toString(), dataType, byteLength);
    return value;
}

QString TagValueConverter::fitText(const QString &text, int dataType, int byteLength)
{
    const int terminator = dataType == TagType_WString ? 2 : 1;
    int capacity = byteLength - terminator;
    if (capacity <= 0)
        return QString();
    if (storedBytes(text, dataType) <= capacity)
        return text;
    // With byteLength 5 a GBK text has room for 4 bytes. One ASCII letter and two double-byte
    // characters need 5, so the letter and the first double-byte character are kept and one byte
    // stays unused.
    int end = 0;
    while (end < text.size()) {
        const int units = characterLength(text, end);
        const int bytes = characterBytes(text, end, units, dataType);
        if (bytes > capacity)
            break;
        capacity -= bytes;
        end += units;
    }
    return text.left(end);
}

qlonglong TagValueConverter::bitTypeCast(int dataType, qlonglong v)
{
    // 0xFF becomes -1 for an 8-bit signed tag, and -1 becomes 4294967295 for a 32-bit unsigned
    // one. Types not listed, the 8-bit and 16-bit unsigned ones included, come back unchanged.
    switch (dataType) {
    case TagType_Int8: return qint8(quint8(v & 0xFF));
    case TagType_Int16: return qint16(quint16(v & 0xFFFF));
    case TagType_Int32: return qint32(quint32(v & 0xFFFFFFFF));
    case TagType_UInt32: case TagType_UInt32Kind: return qlonglong(quint32(v & 0xFFFFFFFF));
    default: return v;
    }
}

QString TagValueConverter::valueText(const QVariant &value)
{
    // Lists are joined recursively: 1, 2 and 3 give "1,2,3". A null element gives an empty part,
    // so the others keep their positions.
    if (value.userType() == QMetaType::QVariantList) {
        QStringList parts;
        for (const QVariant &element : value.toList())
            parts.append(valueText(element));
        return parts.join(QLatin1Char(','));
    }
    return value.toString();
}
