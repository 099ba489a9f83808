/*
 * Appends values to the caller's buffer, low byte first, in the layout UaBinaryDecoder reads back.
 * Larger types are built from the small writers, and fields that announce what follows, such as
 * masks and counts, go out before it. Where such a field is known only later, the code remembers
 * its index and changes the bytes in place; an index stays good when the buffer moves as it grows,
 * a pointer would not.
 */
#include "UaBinaryEncoder.h"

#include <cstring>

void UaBinaryEncoder::writeUInt16(uint16_t v)
{
    m_out.push_back(uint8_t(v));
    m_out.push_back(uint8_t(v >> 8));
}

void UaBinaryEncoder::writeUInt32(uint32_t v)
{
    const uint8_t b[4] = { uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24) };
    m_out.insert(m_out.end(), b, b + 4);
}

void UaBinaryEncoder::writeUInt64(uint64_t v)
{
    writeUInt32(uint32_t(v));
    writeUInt32(uint32_t(v >> 32));
}

void UaBinaryEncoder::writeFloat(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    writeUInt32(bits);
}

void UaBinaryEncoder::writeDouble(double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    writeUInt64(bits);
}

void UaBinaryEncoder::writeString(const std::string &v)
{
    writeInt32(int32_t(v.size()));
    writeRaw(v.data(), v.size());
}

void UaBinaryEncoder::writeByteString(const uint8_t *data, size_t size)
{
    // Null data with size 0 becomes the null length -1; a non-null pointer with size 0 becomes
    // length 0.
    if (!data && size == 0) {
        writeInt32(-1);
        return;
    }
    writeInt32(int32_t(size));
    writeRaw(data, size);
}

void UaBinaryEncoder::writeRaw(const void *data, size_t size)
{
    if (size)
        m_out.insert(m_out.end(), static_cast<const uint8_t *>(data), static_cast<const uint8_t *>(data) + size);
}

void UaBinaryEncoder::writeNodeId(const UaNodeId &id)
{
    switch (id.kind()) {
    case UaNodeId::Kind::Numeric:
        // Takes the shortest of three numeric forms. Namespace 0 with id 85 gives 00 55; namespace
        // 2 with id 1000 gives 01 02 E8 03; a namespace above 255 or an id above 65535 needs the
        // full form of 7 bytes.
        if (id.namespaceIndex() == 0 && id.numeric() <= 0xFF) {
            writeByte(0x00);
            writeByte(uint8_t(id.numeric()));
        } else if (id.namespaceIndex() <= 0xFF && id.numeric() <= 0xFFFF) {
            writeByte(0x01);
            writeByte(uint8_t(id.namespaceIndex()));
            writeUInt16(uint16_t(id.numeric()));
        } else {
            writeByte(0x02);
            writeUInt16(id.namespaceIndex());
            writeUInt32(id.numeric());
        }
        return;
    case UaNodeId::Kind::String:
        writeByte(0x03);
        writeUInt16(id.namespaceIndex());
        writeString(id.bytes());
        return;
    case UaNodeId::Kind::Guid:
        writeByte(0x04);
        writeUInt16(id.namespaceIndex());
        // Exactly 16 bytes are taken, so a guid id must hold that many.
        writeRaw(id.bytes().data(), 16);
        return;
    case UaNodeId::Kind::Opaque:
        writeByte(0x05);
        writeUInt16(id.namespaceIndex());
        writeString(id.bytes());
        return;
    }
}

void UaBinaryEncoder::writeExpandedNodeId(const UaExpandedNodeId &id)
{
    // The index of the id's encoding byte, whose two high bits are still free: they are set at the
    // end, when it is known which optional fields were written.
    const size_t flagsAt = position();
    writeNodeId(id.nodeId);
    uint8_t flags = 0;
    if (!id.namespaceUri.empty()) {
        flags |= 0x80;
        writeString(id.namespaceUri);
    }
    if (id.serverIndex != 0) {
        flags |= 0x40;
        writeUInt32(id.serverIndex);
    }
    m_out[flagsAt] |= flags;
}

void UaBinaryEncoder::writeQualifiedName(const UaQualifiedName &name)
{
    writeUInt16(name.namespaceIndex);
    writeString(name.name);
}

void UaBinaryEncoder::writeLocalizedText(const UaLocalizedText &text)
{
    // Only a non-empty part is sent: text without a locale gives mask 2 and one string.
    const uint8_t mask = uint8_t((text.locale.empty() ? 0 : 1) | (text.text.empty() ? 0 : 2));
    writeByte(mask);
    if (mask & 1)
        writeString(text.locale);
    if (mask & 2)
        writeString(text.text);
}

void UaBinaryEncoder::writeExtensionObject(const UaExtensionObject &object)
{
    writeNodeId(object.typeId);
    writeByte(object.encoding);
    if (object.encoding != 0)
        writeString(object.body);
}

void UaBinaryEncoder::writeNullExtensionObject()
{
    // Two bytes for node id 0 in namespace 0, then encoding 0 for no body.
    writeByte(0x00);
    writeByte(0x00);
    writeByte(0x00);
}

void UaBinaryEncoder::writeVariant(const UaVariant &value)
{
    if (value.isNull()) {
        writeByte(0);
        return;
    }
    // Type id 6 as an array gives 0x86, as a matrix 0xC6. The decoder refuses 0x40 without 0x80,
    // so a matrix must also be an array.
    uint8_t mask = uint8_t(value.type());
    if (value.isArray())
        mask |= 0x80;
    if (value.isMatrix())
        mask |= 0x40;
    writeByte(mask);
    const size_t count = value.length();
    if (value.isArray())
        writeInt32(int32_t(count));
    const size_t size = UaVariant::fixedSize(value.type());
    if (size) {
        const uint8_t *p = value.fixedBytes().data();
        // Neither single bytes nor 16-byte elements are reordered, so the whole block goes out in
        // one piece.
        if (size == 1 || size == 16) {
            writeRaw(p, count * size);
        } else {
            for (size_t i = 0; i < count; ++i, p += size) {
                if (size == 2) {
                    // Copied with memcpy because p need not be aligned for the wider type.
                    uint16_t v;
                    std::memcpy(&v, p, 2);
                    writeUInt16(v);
                } else if (size == 4) {
                    uint32_t v;
                    std::memcpy(&v, p, 4);
                    writeUInt32(v);
                } else {
                    // Any size not handled above is taken as 8.
                    uint64_t v;
                    std::memcpy(&v, p, 8);
                    writeUInt64(v);
                }
            }
        }
    } else if (UaVariant::isTextType(value.type())) {
        for (const std::string &t : value.texts())
            writeString(t);
    } else {
        // Structured elements keep their own encoding.
        for (const std::string &t : value.texts())
            writeRaw(t.data(), t.size());
    }
    if (value.isMatrix()) {
        writeInt32(int32_t(value.dimensions().size()));
        for (int32_t d : value.dimensions())
            writeInt32(d);
    }
}

void UaBinaryEncoder::writeDataValue(const UaDataValue &value)
{
    // A value with only a source timestamp gives mask 0x05. Status 0 and zero times are not sent,
    // and picoseconds never are.
    uint8_t mask = 0;
    if (value.hasValue)
        mask |= 0x01;
    if (value.status != 0)
        mask |= 0x02;
    if (value.sourceTimestamp != 0)
        mask |= 0x04;
    if (value.serverTimestamp != 0)
        mask |= 0x08;
    writeByte(mask);
    if (mask & 0x01)
        writeVariant(value.value);
    if (mask & 0x02)
        writeStatusCode(value.status);
    if (mask & 0x04)
        writeDateTime(value.sourceTimestamp);
    if (mask & 0x08)
        writeDateTime(value.serverTimestamp);
}

void UaBinaryEncoder::writeStringArray(const std::vector<std::string> &v)
{
    writeInt32(int32_t(v.size()));
    for (const std::string &s : v)
        writeString(s);
}

void UaBinaryEncoder::writeUInt32Array(const std::vector<uint32_t> &v)
{
    writeInt32(int32_t(v.size()));
    for (uint32_t x : v)
        writeUInt32(x);
}

void UaBinaryEncoder::patchUInt32(size_t at, uint32_t v)
{
    // A position whose four bytes are not all in the buffer is ignored.
    if (at + 4 > m_out.size())
        return;
    m_out[at] = uint8_t(v);
    m_out[at + 1] = uint8_t(v >> 8);
    m_out[at + 2] = uint8_t(v >> 16);
    m_out[at + 3] = uint8_t(v >> 24);
}
