/*
 * Builds and reads values held in one of two stores: m_fixed for types with a fixed element size,
 * m_texts for the rest. fixedSize() decides between them: scalar(), array() and fixed() return a
 * null variant when it gives 0, and length() picks the store by it. A type given to text(),
 * textArray() or encodedArray() must therefore not be a fixed-size one, or its elements would not
 * be counted.
 */
#include "UaVariant.h"

UaVariant UaVariant::scalar(UaType type, const void *element)
{
    UaVariant v;
    const size_t size = fixedSize(type);
    if (size == 0)
        return v;
    v.m_type = type;
    v.m_fixed.assign(static_cast<const uint8_t *>(element), static_cast<const uint8_t *>(element) + size);
    return v;
}

UaVariant UaVariant::text(UaType type, std::string bytes)
{
    UaVariant v;
    v.m_type = type;
    v.m_texts.push_back(std::move(bytes));
    return v;
}

UaVariant UaVariant::array(UaType type, const void *elements, size_t count)
{
    UaVariant v;
    const size_t size = fixedSize(type);
    if (size == 0)
        return v;
    v.m_type = type;
    v.m_isArray = true;
    // With count 0 the pointer is not used and may be null; the result is an empty array, not a
    // null variant.
    if (count > 0)
        v.m_fixed.assign(static_cast<const uint8_t *>(elements), static_cast<const uint8_t *>(elements) + size * count);
    return v;
}

UaVariant UaVariant::fixed(UaType type, bool isArray, std::vector<uint8_t> &&bytes)
{
    UaVariant v;
    if (fixedSize(type) == 0)
        return v;
    v.m_type = type;
    v.m_isArray = isArray;
    v.m_fixed = std::move(bytes);
    return v;
}

UaVariant UaVariant::textArray(UaType type, std::vector<std::string> elements)
{
    UaVariant v;
    v.m_type = type;
    v.m_isArray = true;
    v.m_texts = std::move(elements);
    return v;
}

UaVariant UaVariant::encodedArray(UaType type, std::vector<std::string> elements, bool isArray)
{
    UaVariant v;
    v.m_type = type;
    v.m_isArray = isArray;
    v.m_texts = std::move(elements);
    return v;
}

size_t UaVariant::length() const
{
    if (m_type == UaType::Null)
        return 0;
    const size_t size = fixedSize(m_type);
    // Twelve bytes of Int32 are 12 / 4 = 3 elements. A null variant has left above, so 0 here
    // means an empty array.
    return size ? m_fixed.size() / size : m_texts.size();
}

size_t UaVariant::fixedSize(UaType type)
{
    switch (type) {
    case UaType::Boolean:
    case UaType::SByte:
    case UaType::Byte:
        return 1;
    case UaType::Int16:
    case UaType::UInt16:
        return 2;
    case UaType::Int32:
    case UaType::UInt32:
    case UaType::Float:
    case UaType::StatusCode:
        return 4;
    case UaType::Int64:
    case UaType::UInt64:
    case UaType::Double:
    case UaType::DateTime:
        return 8;
    case UaType::Guid:
        return 16;
    default:
        return 0;
    }
}

const uint8_t *UaVariant::fixedAt(size_t i) const
{
    const size_t size = fixedSize(m_type);
    // For Int32 in 12 bytes, i = 2 needs (2 + 1) * 4 = 12 bytes and fits, at offset 8; i = 3 needs
    // 16 and gives null.
    if (size == 0 || (i + 1) * size > m_fixed.size())
        return nullptr;
    return m_fixed.data() + i * size;
}

const std::string &UaVariant::textAt(size_t i) const
{
    // Static, so that the reference returned for an index out of range stays valid.
    static const std::string empty;
    return i < m_texts.size() ? m_texts[i] : empty;
}
