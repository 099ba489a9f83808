/*
 * Converts between variants and little-endian tag bytes. Reading is one switch in toVariant. Both
 * writing entry points go through toRaw, which handles texts, floating-point numbers and
 * date-times itself and brings the integer types and bits to a sign and a 64-bit magnitude, so
 * that one range test and one byte writer serve them all. The checked and unchecked forms differ
 * in a single flag. Nothing is shared between calls.
 */
#include "PLCDataConverter.h"
#include "PLCStringConverter.h"

#include <QtCore/QDateTime>
#include <QtCore/QtEndian>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

enum Type : int {
    None = 0, Int8 = 1, UInt8 = 2, Int16 = 3, UInt16 = 4, Int32 = 5, UInt32 = 6, Float = 7,
    Double = 8, Bit = 9, Text = 10, DateTime = 11, UInt32B = 12, Int32B = 13, WText = 14,
    Int64 = 15, UInt64 = 16
};

// Indexed by Type, so the order must follow the enum. The entry for None is 1, but rawSize answers
// 0 for it before looking here.
constexpr int kSizes[17] = { 1, 1, 1, 2, 2, 4, 4, 4, 8, 1, 1, 8, 4, 4, 2, 8, 8 };

// The lower bound is signed and the upper one unsigned, so the same pair can hold the int64
// minimum and the uint64 maximum.
struct IntRange
{
    qint64 low;
    quint64 high;
};

// False for the types without a whole-number range: None, Float, Double, both texts and DateTime.
bool intRange(int type, IntRange *r)
{
    switch (type) {
    case Int8: *r = { -128, 127 }; return true;
    case UInt8: *r = { 0, 255 }; return true;
    case Bit: *r = { 0, 1 }; return true;
    case Int16: *r = { -32768, 32767 }; return true;
    case UInt16: *r = { 0, 65535 }; return true;
    case Int32: case Int32B: *r = { std::numeric_limits<qint32>::min(), 2147483647u }; return true;
    case UInt32: case UInt32B: *r = { 0, 4294967295u }; return true;
    case Int64: *r = { std::numeric_limits<qint64>::min(), quint64(std::numeric_limits<qint64>::max()) }; return true;
    case UInt64: *r = { 0, std::numeric_limits<quint64>::max() }; return true;
    default: return false;
    }
}

// A whole number of the variant, truncated toward zero. Unsigned 64-bit values
// above the signed range are carried in `big`.
struct WholeNumber
{
    bool ok = false;
    bool negative = false;
    quint64 magnitude = 0;
};

WholeNumber wholeNumber(const QVariant &value)
{
    WholeNumber n;
    const int t = value.userType();
    if (t == QMetaType::ULongLong || t == QMetaType::UInt || t == QMetaType::ULong) {
        n.magnitude = value.toULongLong(&n.ok);
        return n;
    }
    if (t == QMetaType::LongLong || t == QMetaType::Int || t == QMetaType::Long || t == QMetaType::Short
        || t == QMetaType::UShort || t == QMetaType::Char || t == QMetaType::UChar
        || t == QMetaType::SChar || t == QMetaType::Bool) {
        const qint64 v = value.toLongLong(&n.ok);
        n.negative = v < 0;
        // Unsigned subtraction gives the magnitude even for the int64 minimum, where negating the
        // signed value would overflow.
        n.magnitude = n.negative ? quint64(0) - quint64(v) : quint64(v);
        return n;
    }
    // Whole-number texts are parsed as integers first, because a double cannot hold every value
    // above 2^53 exactly. A text such as "12.7" fails both parses and goes on to the double path,
    // which gives 12.
    if (t == QMetaType::QString || t == QMetaType::QByteArray) {
        const QString text = value.toString().trimmed();
        bool isInt = false;
        const qint64 v = text.toLongLong(&isInt);
        if (isInt) {
            n.ok = true;
            n.negative = v < 0;
            n.magnitude = n.negative ? quint64(0) - quint64(v) : quint64(v);
            return n;
        }
        const quint64 u = text.toULongLong(&isInt);
        if (isInt) {
            n.ok = true;
            n.magnitude = u;
            return n;
        }
    }
    bool ok = false;
    const double d = value.toDouble(&ok);
    // The limit is 2^64. Converting a double of that size or more to quint64 is undefined, so it
    // is refused here, as are NaN and infinity.
    if (!ok || !std::isfinite(d) || std::fabs(d) >= 18446744073709551616.0)
        return n;
    const double whole = std::trunc(d);
    n.ok = true;
    // Tested after truncation: -0.5 becomes zero, counts as not negative and so fits the unsigned
    // types.
    n.negative = whole < 0;
    n.magnitude = quint64(std::fabs(whole));
    return n;
}

// Compares magnitudes on the side the sign selects. For Int8 the negative limit is 128, so -128
// passes and -129 does not; any negative number fails when the lower bound is 0.
bool inRange(const WholeNumber &n, const IntRange &r)
{
    if (n.negative)
        return r.low < 0 && n.magnitude <= quint64(0) - quint64(r.low);
    return n.magnitude <= r.high;
}

template <typename T>
void putLE(char *out, T value)
{
    qToLittleEndian<T>(value, out);
}

void putInteger(const WholeNumber &n, int size, char *out)
{
    // Restores two's complement; the narrower cases keep the low bytes. -2 is written as FE in one
    // byte, and an unchecked 300 as 2C (44).
    const quint64 bits = n.negative ? quint64(0) - n.magnitude : n.magnitude;
    switch (size) {
    case 1: out[0] = char(bits & 0xFF); break;
    case 2: putLE<quint16>(out, quint16(bits)); break;
    case 4: putLE<quint32>(out, quint32(bits)); break;
    default: putLE<quint64>(out, bits); break;
    }
}

} // namespace

int PLCDataConverter::elementSize(int dataType)
{
    return (dataType >= 0 && dataType <= 16) ? kSizes[dataType] : 1;
}

int PLCDataConverter::rawSize(int dataType, int byteLength)
{
    if (dataType == Text || dataType == WText)
        return qMax(byteLength, 0);
    if (dataType == None)
        return 0;
    return elementSize(dataType);
}

QVariant PLCDataConverter::toVariant(const char *raw, int dataType, int byteLength, bool *ok)
{
    if (ok)
        *ok = false;
    // For texts rawSize follows byteLength, so the length test rejects only negative lengths;
    // numbers must have their full element size.
    if (!raw || byteLength < rawSize(dataType, byteLength) || dataType < 0 || dataType > 16)
        return QVariant();
    QVariant v;
    switch (dataType) {
    // Reading None succeeds: the variant is null but *ok ends up true, so callers should test *ok
    // rather than the variant.
    case None: v = QVariant(); break;
    // The cast fixes the sign, since plain char may be signed or unsigned depending on the
    // platform: FF is -1 here and 255 for UInt8.
    case Int8: v = int(qint8(raw[0])); break;
    case UInt8: v = int(quint8(raw[0])); break;
    case Bit: v = int(raw[0] ? 1 : 0); break;
    case Int16: v = int(qFromLittleEndian<qint16>(raw)); break;
    case UInt16: v = int(qFromLittleEndian<quint16>(raw)); break;
    case Int32: case Int32B: v = int(qFromLittleEndian<qint32>(raw)); break;
    case UInt32: case UInt32B: v = uint(qFromLittleEndian<quint32>(raw)); break;
    case Float: {
        // The byte order is settled on an integer of the same width, then the bits are copied into
        // the float; a pointer cast would break the aliasing rules.
        const quint32 bits = qFromLittleEndian<quint32>(raw);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        v = f;
        break;
    }
    case Double: {
        const quint64 bits = qFromLittleEndian<quint64>(raw);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        v = d;
        break;
    }
    case Text: v = PLCStringConverter::toString(raw, byteLength); break;
    case WText: v = PLCStringConverter::toWString(raw, byteLength); break;
    case DateTime: v = QDateTime::fromMSecsSinceEpoch(qFromLittleEndian<qint64>(raw)); break;
    case Int64: v = qlonglong(qFromLittleEndian<qint64>(raw)); break;
    case UInt64: v = qulonglong(qFromLittleEndian<quint64>(raw)); break;
    default: break;
    }
    if (ok)
        *ok = true;
    return v;
}

bool PLCDataConverter::toRawDataWithCheck(const QVariant &value, int dataType, int byteLength, char *out,
                                          int outSize)
{
    return toRaw(value, dataType, byteLength, out, outSize < 0 ? byteLength : outSize, true);
}

bool PLCDataConverter::toRawDataNoCheck(const QVariant &value, int dataType, int byteLength, char *out)
{
    // There is no outSize here, so `out` must have room for byteLength bytes.
    return toRaw(value, dataType, byteLength, out, byteLength, false);
}

bool PLCDataConverter::toRaw(const QVariant &value, int dataType, int byteLength, char *out, int outSize,
                             bool check)
{
    if (dataType < 0 || dataType > 16)
        return false;
    const int size = rawSize(dataType, byteLength);
    // None, or a text of zero or negative length, succeeds without writing, even when `out` is
    // null.
    if (size == 0)
        return true;
    if (!out || outSize < size)
        return false;
    switch (dataType) {
    case Text: {
        const QByteArray bytes = PLCStringConverter::fromString(value.toString(), size);
        // Copies exactly `size` bytes, so fromString must return at least that many.
        std::memcpy(out, bytes.constData(), size_t(size));
        return true;
    }
    case WText: {
        const QByteArray bytes = PLCStringConverter::fromWString(value.toString(), size);
        std::memcpy(out, bytes.constData(), size_t(size));
        return true;
    }
    case Float:
    case Double: {
        bool ok = false;
        const double d = value.toDouble(&ok);
        if (!ok && check)
            return false;
        if (dataType == Float) {
            const float f = float(d);
            quint32 bits;
            std::memcpy(&bits, &f, sizeof bits);
            putLE<quint32>(out, bits);
        } else {
            quint64 bits;
            std::memcpy(&bits, &d, sizeof bits);
            putLE<quint64>(out, bits);
        }
        return true;
    }
    case DateTime: {
        qint64 ms = 0;
        // An invalid or inconvertible date is refused when checking; otherwise 0 is written, which
        // is the epoch itself.
        if (value.canConvert<QDateTime>() && value.toDateTime().isValid())
            ms = value.toDateTime().toMSecsSinceEpoch();
        else if (check)
            return false;
        putLE<qint64>(out, ms);
        return true;
    }
    default:
        break;
    }
    IntRange range {};
    if (!intRange(dataType, &range))
        return false;
    const WholeNumber n = wholeNumber(value);
    // A value that gives no whole number is refused even without the check; the flag lifts only
    // the range test.
    if (!n.ok || (check && !inRange(n, range)))
        return false;
    // Unchecked, any non-zero whole number sets the bit, so 5 writes 1. Taking the low byte
    // instead would store 256 as 0.
    if (dataType == Bit) {
        out[0] = n.magnitude ? 1 : 0;
        return true;
    }
    putInteger(n, size, out);
    return true;
}
