#ifndef UAVARIANT_H
#define UAVARIANT_H

#include "UaTypes.h"

#include <cstring>

// A value of any built-in type: null, one element, an array or a matrix.
// Fixed-size elements (Boolean to Double, DateTime, Guid, StatusCode) sit in
// one byte block in the machine's order; texts and byte strings as strings;
// the structured types (node ids, names, structures, nested values) keep their
// binary encoding, which the stack never needs to look into.
class UaVariant
{
public:
    UaVariant() = default;

    static UaVariant scalar(UaType type, const void *element);
    static UaVariant text(UaType type, std::string bytes);
    // count elements of a fixed-size type from contiguous bytes.
    static UaVariant array(UaType type, const void *elements, size_t count);
    // Takes over the bytes of one element (isArray false) or of an array.
    static UaVariant fixed(UaType type, bool isArray, std::vector<uint8_t> &&bytes);
    static UaVariant textArray(UaType type, std::vector<std::string> elements);
    // The encoded elements of a structured type.
    static UaVariant encodedArray(UaType type, std::vector<std::string> elements, bool isArray);

    UaType type() const { return m_type; }
    bool isNull() const { return m_type == UaType::Null; }
    bool isArray() const { return m_isArray; }
    bool isMatrix() const { return m_isArray && !m_dimensions.empty(); }
    const std::vector<int32_t> &dimensions() const { return m_dimensions; }
    void setDimensions(std::vector<int32_t> dimensions) { m_dimensions = std::move(dimensions); }
    size_t length() const;

    // Size of one element of a fixed-size type, 0 for the others.
    static size_t fixedSize(UaType type);
    static bool isTextType(UaType type)
    {
        return type == UaType::String || type == UaType::ByteString || type == UaType::XmlElement;
    }

    // Element i of a fixed-size type (machine order), null when out of range.
    const uint8_t *fixedAt(size_t i) const;
    // Element i of a text type, or the encoding of a structured element.
    const std::string &textAt(size_t i) const;

    template<typename T>
    T valueAt(size_t i) const
    {
        T v{};
        if (const uint8_t *p = fixedAt(i))
            std::memcpy(&v, p, sizeof v < fixedSize(m_type) ? sizeof v : fixedSize(m_type));
        return v;
    }

    const std::vector<uint8_t> &fixedBytes() const { return m_fixed; }
    const std::vector<std::string> &texts() const { return m_texts; }

private:
    UaType m_type = UaType::Null;
    bool m_isArray = false;
    std::vector<int32_t> m_dimensions;
    std::vector<uint8_t> m_fixed;
    std::vector<std::string> m_texts;
};

// A value with its status and time stamps, as reads and data changes carry it.
struct UaDataValue
{
    UaVariant value;
    bool hasValue = false;
    uint32_t status = 0;
    UaDateTime sourceTimestamp = 0;
    UaDateTime serverTimestamp = 0;
    uint16_t sourcePicoseconds = 0;
    uint16_t serverPicoseconds = 0;
};

#endif
