#include "OpcUaValueCodec.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// One element as the conversion sees it.
struct Scalar
{
    // kind tells which field holds the value: u for Bool and Unsigned, s for Signed, d for
    // Floating, text for Text. None converts to no number and to an empty text.
    enum Kind { None, Bool, Signed, Unsigned, Floating, Text } kind = None;
    int64_t s = 0;
    uint64_t u = 0;
    double d = 0;
    // Remembers that d was widened from a float, so toText prints 0.1 and not 0.10000000149011612.
    bool singlePrecision = false;
    std::string text;
};

Scalar elementOf(const UaVariant &v, size_t i)
{
    Scalar x;
    switch (v.type()) {
    case UaType::Boolean:
        x.kind = Scalar::Bool;
        x.u = v.valueAt<uint8_t>(i) ? 1 : 0;
        break;
    case UaType::SByte:
        x.kind = Scalar::Signed, x.s = v.valueAt<int8_t>(i);
        break;
    case UaType::Int16:
        x.kind = Scalar::Signed, x.s = v.valueAt<int16_t>(i);
        break;
    case UaType::Int32:
        x.kind = Scalar::Signed, x.s = v.valueAt<int32_t>(i);
        break;
    case UaType::Int64:
        x.kind = Scalar::Signed, x.s = v.valueAt<int64_t>(i);
        break;
    case UaType::Byte:
        x.kind = Scalar::Unsigned, x.u = v.valueAt<uint8_t>(i);
        break;
    case UaType::UInt16:
        x.kind = Scalar::Unsigned, x.u = v.valueAt<uint16_t>(i);
        break;
    case UaType::UInt32:
        x.kind = Scalar::Unsigned, x.u = v.valueAt<uint32_t>(i);
        break;
    case UaType::UInt64:
        x.kind = Scalar::Unsigned, x.u = v.valueAt<uint64_t>(i);
        break;
    case UaType::Float:
        x.kind = Scalar::Floating, x.d = double(v.valueAt<float>(i)), x.singlePrecision = true;
        break;
    case UaType::Double:
        x.kind = Scalar::Floating, x.d = v.valueAt<double>(i);
        break;
    case UaType::String:
        x.kind = Scalar::Text, x.text = v.textAt(i);
        break;
    default:
        break;
    }
    // Overrides whatever the switch set: an index at or past the length counts as no value.
    if (i >= v.length())
        x.kind = Scalar::None;
    return x;
}

std::string trimmed(const std::string &t)
{
    const size_t first = t.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    return t.substr(first, t.find_last_not_of(" \t") - first + 1);
}

// A text read as a number: an integer when it is one, else a floating value.
bool parseText(const std::string &raw, Scalar &x)
{
    const std::string t = trimmed(raw);
    if (t.empty())
        return false;
    if (t == "true" || t == "True" || t == "TRUE") {
        x.kind = Scalar::Bool, x.u = 1;
        return true;
    }
    if (t == "false" || t == "False" || t == "FALSE") {
        x.kind = Scalar::Bool, x.u = 0;
        return true;
    }
    const char *begin = t.data();
    const char *end = t.data() + t.size();
    // Integers are tried before strtod because a double cannot hold every 64-bit value:
    // 9007199254740993 would turn into 9007199254740992. The whole text must be used up, so "12.5"
    // fails here and goes on to strtod, as does an integer too large for 64 bits.
    if (t[0] == '-') {
        int64_t v = 0;
        const auto r = std::from_chars(begin, end, v);
        if (r.ec == std::errc() && r.ptr == end) {
            x.kind = Scalar::Signed, x.s = v;
            return true;
        }
    } else {
        uint64_t v = 0;
        // from_chars does not accept a leading '+', so it is skipped.
        const char *b = t[0] == '+' ? begin + 1 : begin;
        const auto r = std::from_chars(b, end, v);
        if (r.ec == std::errc() && r.ptr == end) {
            x.kind = Scalar::Unsigned, x.u = v;
            return true;
        }
    }
    errno = 0;
    char *stop = nullptr;
    const double d = std::strtod(t.c_str(), &stop);
    // Trailing characters make the text no number: "12abc" is refused, not read as 12.
    if (stop != t.c_str() + t.size())
        return false;
    x.kind = Scalar::Floating, x.d = d;
    return true;
}

// x as an integer within [low, high]; false when it is not one or does not fit.
bool toSigned(const Scalar &x, int64_t low, int64_t high, int64_t &out)
{
    switch (x.kind) {
    case Scalar::Bool:
    case Scalar::Unsigned:
        // Compared as unsigned before the cast, since a value above the int64 range would
        // otherwise turn negative. The callers' high is never negative.
        if (x.u > uint64_t(high))
            return false;
        out = int64_t(x.u);
        return out >= low;
    case Scalar::Signed:
        out = x.s;
        return out >= low && out <= high;
    case Scalar::Floating: {
        // NaN fails every comparison, so it would slip through the range test below into an
        // undefined cast.
        if (std::isnan(x.d))
            return false;
        // Halves round away from zero, and the range is tested after rounding: for SByte 127.4
        // becomes 127 and fits, 127.5 becomes 128 and does not.
        const double r = std::round(x.d);
        // 2^63 is one past the largest int64: compared in double, which holds it exactly.
        if (r < double(low) || r >= std::ldexp(1.0, 63) || r > double(high))
            return false;
        out = int64_t(r);
        return out >= low && out <= high;
    }
    case Scalar::Text: {
        Scalar parsed;
        // parseText never yields Text, so the recursion goes one level deep.
        return parseText(x.text, parsed) && parsed.kind != Scalar::Text && toSigned(parsed, low, high, out);
    }
    case Scalar::None:
        break;
    }
    return false;
}

// The unsigned counterpart of toSigned. out may be written even when the result is false, so
// callers use it only on true.
bool toUnsigned(const Scalar &x, uint64_t high, uint64_t &out)
{
    switch (x.kind) {
    case Scalar::Bool:
    case Scalar::Unsigned:
        out = x.u;
        return out <= high;
    case Scalar::Signed:
        if (x.s < 0)
            return false;
        out = uint64_t(x.s);
        return out <= high;
    case Scalar::Floating: {
        if (std::isnan(x.d))
            return false;
        const double r = std::round(x.d);
        // Tested after rounding, so -0.4 converts to 0 while -0.5 becomes -1 and is refused. 2^64
        // is excluded before the cast, because no double equals the largest uint64.
        if (r < 0 || r >= std::ldexp(1.0, 64))
            return false;
        out = uint64_t(r);
        return out <= high;
    }
    case Scalar::Text: {
        Scalar parsed;
        return parseText(x.text, parsed) && parsed.kind != Scalar::Text && toUnsigned(parsed, high, out);
    }
    case Scalar::None:
        break;
    }
    return false;
}

// Integers beyond 2^53 may lose their lowest digits here. The range of a Float is left to
// numberInto.
bool toDouble(const Scalar &x, double &out)
{
    switch (x.kind) {
    case Scalar::Bool:
    case Scalar::Unsigned:
        out = double(x.u);
        return true;
    case Scalar::Signed:
        out = double(x.s);
        return true;
    case Scalar::Floating:
        out = x.d;
        return true;
    case Scalar::Text: {
        Scalar parsed;
        return parseText(x.text, parsed) && parsed.kind != Scalar::Text && toDouble(parsed, out);
    }
    case Scalar::None:
        break;
    }
    return false;
}

std::string toText(const Scalar &x)
{
    char buffer[64];
    switch (x.kind) {
    case Scalar::Bool:
        return x.u ? "true" : "false";
    case Scalar::Unsigned:
        return std::to_string(x.u);
    case Scalar::Signed:
        return std::to_string(x.s);
    case Scalar::Floating: {
        // to_chars writes the shortest digits that read back to the same value, at most 24
        // characters for a double, so the buffer suffices.
        const auto r = x.singlePrecision ? std::to_chars(buffer, buffer + sizeof buffer, float(x.d))
                                         : std::to_chars(buffer, buffer + sizeof buffer, x.d);
        return std::string(buffer, r.ptr);
    }
    case Scalar::Text:
        return x.text;
    case Scalar::None:
        break;
    }
    return std::string();
}

// x converted to dataType (1..11) into out (its size); 0 bytes when it does not convert.
void numberInto(const Scalar &x, int dataType, uint8_t *out)
{
    const int size = OpcUaValueCodec::typeSize(dataType);
    // Zeroed first, so each case below can simply return when the conversion fails and 0 remains.
    std::memset(out, 0, size_t(size));
    int64_t s = 0;
    uint64_t u = 0;
    double d = 0;
    switch (dataType) {
    case 1:
        // Only what comes to 0 or 1 converts: 1.4 rounds to 1, while 5 does not fit and leaves 0.
        if (toUnsigned(x, 1, u))
            out[0] = uint8_t(u);
        return;
    case 2:
        if (toSigned(x, INT8_MIN, INT8_MAX, s)) {
            const int8_t v = int8_t(s);
            // Copied bytewise because out may point anywhere in a caller's buffer, without the
            // alignment the type needs.
            std::memcpy(out, &v, 1);
        }
        return;
    case 3:
        if (toUnsigned(x, UINT8_MAX, u))
            out[0] = uint8_t(u);
        return;
    case 4:
        if (toSigned(x, INT16_MIN, INT16_MAX, s)) {
            const int16_t v = int16_t(s);
            std::memcpy(out, &v, 2);
        }
        return;
    case 5:
        if (toUnsigned(x, UINT16_MAX, u)) {
            const uint16_t v = uint16_t(u);
            std::memcpy(out, &v, 2);
        }
        return;
    case 6:
        if (toSigned(x, INT32_MIN, INT32_MAX, s)) {
            const int32_t v = int32_t(s);
            std::memcpy(out, &v, 4);
        }
        return;
    case 7:
        if (toUnsigned(x, UINT32_MAX, u)) {
            const uint32_t v = uint32_t(u);
            std::memcpy(out, &v, 4);
        }
        return;
    case 8:
        if (toSigned(x, INT64_MIN, INT64_MAX, s))
            std::memcpy(out, &s, 8);
        return;
    case 9:
        if (toUnsigned(x, UINT64_MAX, u))
            std::memcpy(out, &u, 8);
        return;
    case 10:
        // A finite double beyond the float range, such as 1e39, must not reach the cast and leaves
        // 0. Infinity and NaN pass, as a float can hold them.
        if (toDouble(x, d) && (!std::isfinite(d) || std::fabs(d) <= double(std::numeric_limits<float>::max()))) {
            const float v = float(d);
            std::memcpy(out, &v, 4);
        }
        return;
    case 11:
        if (toDouble(x, d))
            std::memcpy(out, &d, 8);
        return;
    default:
        return;
    }
}

UaType uaTypeOf(int dataType)
{
    // The cast relies on UaType numbering these types 1 to 12 as the node record does.
    return dataType >= 1 && dataType <= 12 ? UaType(dataType) : UaType::Null;
}

} // namespace

int OpcUaValueCodec::typeSize(int dataType)
{
    // Indexed by data type; a String has 0 because its size is not fixed.
    static const int sizes[] = { 0, 1, 1, 1, 2, 2, 4, 4, 8, 8, 4, 8, 0 };
    return dataType >= 0 && dataType <= 12 ? sizes[dataType] : 0;
}

int OpcUaValueCodec::storeElement(const UaVariant &value, size_t index, int dataType, void *buffer, int capacity)
{
    const Scalar x = elementOf(value, index);
    if (dataType >= 1 && dataType <= 11) {
        // capacity bounds texts only; for a number the buffer must have room for
        // typeSize(dataType) bytes. The full size is returned even when the value did not convert,
        // so a failed conversion looks like a real 0.
        numberInto(x, dataType, static_cast<uint8_t *>(buffer));
        return typeSize(dataType);
    }
    if (dataType != 12 || capacity <= 0)
        return 0;
    const std::string text = toText(x);
    // One byte is kept for the NUL: with capacity 5, "hello" is stored as "hell" and 4 is
    // returned.
    const size_t stored = text.size() < size_t(capacity) ? text.size() : size_t(capacity) - 1;
    std::memcpy(buffer, text.data(), stored);
    static_cast<char *>(buffer)[stored] = '\0';
    return int(stored);
}

UaVariant OpcUaValueCodec::makeScalar(int dataType, const void *bytes, int &length)
{
    // length is neither read nor changed for a text; the NUL alone ends it.
    if (dataType == 12)
        return UaVariant::text(UaType::String, std::string(static_cast<const char *>(bytes)));
    const int size = typeSize(dataType);
    if (size == 0)
        return UaVariant();
    if (length > size)
        length = size;
    // Eight bytes hold the largest type. Bytes the caller did not give stay 0, so on a
    // little-endian machine 34 12 given for a UInt32 reads as 0x1234.
    uint8_t raw[8] = {};
    if (length > 0)
        std::memcpy(raw, bytes, size_t(length));
    if (dataType == 1)
        raw[0] = raw[0] ? 1 : 0;
    return UaVariant::scalar(uaTypeOf(dataType), raw);
}

UaVariant OpcUaValueCodec::toTypedArray(const UaVariant &value, int dataType)
{
    const size_t count = value.length();
    UaVariant out;
    if (dataType == 12) {
        std::vector<std::string> texts(count);
        for (size_t i = 0; i < count; ++i)
            texts[i] = toText(elementOf(value, i));
        out = UaVariant::textArray(UaType::String, std::move(texts));
    } else if (typeSize(dataType) > 0) {
        const size_t size = size_t(typeSize(dataType));
        std::vector<uint8_t> raw(count * size);
        for (size_t i = 0; i < count; ++i)
            numberInto(elementOf(value, i), dataType, raw.data() + i * size);
        out = UaVariant::fixed(uaTypeOf(dataType), true, std::move(raw));
    }
    // The array was built from a flat list, so a matrix needs its dimensions put back.
    if (value.isMatrix())
        out.setDimensions(value.dimensions());
    return out;
}

void OpcUaValueCodec::replaceElement(UaVariant &array, size_t position, int dataType, const void *bytes, int &length)
{
    // Runs before the position check, so length is lowered even when the position is out of range
    // and the array stays unchanged.
    const UaVariant element = makeScalar(dataType, bytes, length);
    const size_t count = array.length();
    if (position >= count)
        return;
    if (dataType == 12) {
        std::vector<std::string> texts = array.texts();
        texts[position] = element.textAt(0);
        // Taken before array is overwritten by the rebuilt one, which would otherwise lose its
        // shape.
        const std::vector<int32_t> dimensions = array.dimensions();
        array = UaVariant::textArray(UaType::String, std::move(texts));
        array.setDimensions(dimensions);
        return;
    }
    const size_t size = size_t(typeSize(dataType));
    if (size == 0 || !element.fixedAt(0))
        return;
    std::vector<uint8_t> raw = array.fixedBytes();
    // The offset holds only if array already has elements of dataType: for Double, position 2
    // covers bytes 16 to 23.
    std::memcpy(raw.data() + position * size, element.fixedAt(0), size);
    const std::vector<int32_t> dimensions = array.dimensions();
    array = UaVariant::fixed(uaTypeOf(dataType), true, std::move(raw));
    array.setDimensions(dimensions);
}
