/*
 * Walks a message with one cursor, building values in the order the encoding lays them out. Each
 * read comes down to a bounds check that either lets the cursor advance or sets the lasting
 * failure flag, so the larger readers can go on without testing each field. Variants, data values
 * and diagnostics can nest; each of them raises the shared depth on entry and lowers it on the way
 * out. Loops over counted arrays also test ok(), which ends them at the first fault.
 */
#include "UaBinaryDecoder.h"

#include <cstring>

// Compares with the bytes left rather than adding to m_pos, since m_pos + size could wrap for a
// huge size. m_pos never passes m_size, so the subtraction cannot wrap.
bool UaBinaryDecoder::need(size_t size)
{
    if (m_failed || size > m_size - m_pos) {
        m_failed = true;
        return false;
    }
    return true;
}

// A successful enter() must be paired with one leave(). When it refuses, it takes its own
// increment back, so the caller returns without leave(). With MaxDepth 16, the seventeenth nested
// level fails.
bool UaBinaryDecoder::enter()
{
    if (++m_depth > MaxDepth) {
        m_failed = true;
        --m_depth;
        return false;
    }
    return true;
}

uint8_t UaBinaryDecoder::readByte()
{
    if (!need(1))
        return 0;
    return m_data[m_pos++];
}

uint16_t UaBinaryDecoder::readUInt16()
{
    if (!need(2))
        return 0;
    // Low byte first: 34 12 gives 0x1234.
    const uint16_t v = uint16_t(m_data[m_pos] | (m_data[m_pos + 1] << 8));
    m_pos += 2;
    return v;
}

uint32_t UaBinaryDecoder::readUInt32()
{
    if (!need(4))
        return 0;
    const uint8_t *p = m_data + m_pos;
    m_pos += 4;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint64_t UaBinaryDecoder::readUInt64()
{
    // Two statements, because within one expression the compiler could read the halves in either
    // order.
    const uint64_t low = readUInt32();
    const uint64_t high = readUInt32();
    return low | high << 32;
}

float UaBinaryDecoder::readFloat()
{
    const uint32_t bits = readUInt32();
    float v;
    // Copies the bit pattern; a cast would convert the number.
    std::memcpy(&v, &bits, 4);
    return v;
}

double UaBinaryDecoder::readDouble()
{
    const uint64_t bits = readUInt64();
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

std::string UaBinaryDecoder::readString()
{
    const int32_t length = readInt32();
    // A null string (-1) and an empty one both come back empty.
    if (length <= 0)
        return std::string();
    if (!need(size_t(length)))
        return std::string();
    std::string v(reinterpret_cast<const char *>(m_data + m_pos), size_t(length));
    m_pos += size_t(length);
    return v;
}

std::vector<uint8_t> UaBinaryDecoder::readByteString()
{
    const int32_t length = readInt32();
    if (length <= 0)
        return {};
    if (!need(size_t(length)))
        return {};
    std::vector<uint8_t> v(m_data + m_pos, m_data + m_pos + length);
    m_pos += size_t(length);
    return v;
}

bool UaBinaryDecoder::readRaw(void *out, size_t size)
{
    if (!need(size))
        return false;
    if (size)
        std::memcpy(out, m_data + m_pos, size);
    m_pos += size;
    return true;
}

void UaBinaryDecoder::skip(size_t size)
{
    if (need(size))
        m_pos += size;
}

UaNodeId UaBinaryDecoder::readNodeId()
{
    const uint8_t encoding = readByte() & 0x3F;   // the two high bits belong to an expanded id
    switch (encoding) {
    case 0x00:
        return UaNodeId(0, readByte());
    case 0x01: {
        // The namespace is read into a local first: as two arguments of one call, the reads could
        // happen in either order.
        const uint8_t ns = readByte();
        return UaNodeId(ns, readUInt16());
    }
    case 0x02: {
        const uint16_t ns = readUInt16();
        return UaNodeId(ns, readUInt32());
    }
    case 0x03: {
        const uint16_t ns = readUInt16();
        return UaNodeId(ns, readString());
    }
    case 0x04: {
        const uint16_t ns = readUInt16();
        std::string bytes(16, '\0');
        // A guid is 16 raw bytes kept in wire order, with no length before them.
        if (!readRaw(&bytes[0], 16))
            return UaNodeId();
        return UaNodeId::guid(ns, bytes);
    }
    case 0x05: {
        const uint16_t ns = readUInt16();
        return UaNodeId::opaque(ns, readString());
    }
    default:
        fail();
        return UaNodeId();
    }
}

UaExpandedNodeId UaBinaryDecoder::readExpandedNodeId()
{
    UaExpandedNodeId id;
    if (!need(1))
        return id;
    // Peeks at the first byte without moving on, because readNodeId() consumes it and masks off
    // the two flag bits needed here.
    const uint8_t flags = m_data[m_pos];
    id.nodeId = readNodeId();
    if (flags & 0x80)
        id.namespaceUri = readString();
    if (flags & 0x40)
        id.serverIndex = readUInt32();
    return id;
}

UaQualifiedName UaBinaryDecoder::readQualifiedName()
{
    UaQualifiedName name;
    name.namespaceIndex = readUInt16();
    name.name = readString();
    return name;
}

UaLocalizedText UaBinaryDecoder::readLocalizedText()
{
    UaLocalizedText text;
    const uint8_t mask = readByte();
    if (mask & 0x01)
        text.locale = readString();
    if (mask & 0x02)
        text.text = readString();
    return text;
}

UaExtensionObject UaBinaryDecoder::readExtensionObject()
{
    UaExtensionObject object;
    object.typeId = readNodeId();
    object.encoding = readByte();
    // Encodings 1 and 2 both carry a length and a body, kept undecoded; 0 means no body follows.
    if (object.encoding == 1 || object.encoding == 2)
        object.body = readString();
    else if (object.encoding != 0)
        fail();
    return object;
}

int32_t UaBinaryDecoder::readArrayLength(size_t minElementSize)
{
    const int32_t length = readInt32();
    if (m_failed || length <= 0)
        return 0;
    if (minElementSize == 0)
        minElementSize = 1;
    // Divides instead of multiplying, so a huge count cannot overflow. With 10 bytes left and
    // elements of at least 4, 10 / 4 = 2, so a count of 3 fails. Callers can therefore reserve by
    // the returned count.
    if (size_t(length) > remaining() / minElementSize) {
        fail();
        return 0;
    }
    return length;
}

std::vector<std::string> UaBinaryDecoder::readStringArray()
{
    std::vector<std::string> v;
    const int32_t count = readArrayLength(4);
    v.reserve(size_t(count));
    for (int32_t i = 0; i < count && ok(); ++i)
        v.push_back(readString());
    return v;
}

std::vector<uint32_t> UaBinaryDecoder::readUInt32Array()
{
    std::vector<uint32_t> v;
    const int32_t count = readArrayLength(4);
    v.reserve(size_t(count));
    for (int32_t i = 0; i < count && ok(); ++i)
        v.push_back(readUInt32());
    return v;
}

std::string UaBinaryDecoder::readEncodedElement(UaType type)
{
    // The element is decoded only to find where it ends; the bytes between start and the cursor
    // are what is kept, so they can be written out again unchanged.
    const size_t start = m_pos;
    switch (type) {
    case UaType::NodeId:
        readNodeId();
        break;
    case UaType::ExpandedNodeId:
        readExpandedNodeId();
        break;
    case UaType::QualifiedName:
        readQualifiedName();
        break;
    case UaType::LocalizedText:
        readLocalizedText();
        break;
    case UaType::ExtensionObject:
        readExtensionObject();
        break;
    case UaType::DataValue:
        readDataValue();
        break;
    case UaType::Variant:
        readVariant();
        break;
    case UaType::DiagnosticInfo:
        skipDiagnosticInfo();
        break;
    default:
        fail();
        break;
    }
    if (m_failed)
        return std::string();
    return std::string(reinterpret_cast<const char *>(m_data + start), m_pos - start);
}

UaVariant UaBinaryDecoder::readVariant()
{
    if (!enter())
        return UaVariant();
    const uint8_t mask = readByte();
    const auto type = UaType(mask & 0x3F);
    const bool isArray = (mask & 0x80) != 0;
    const bool hasDimensions = (mask & 0x40) != 0;
    UaVariant v;
    if (m_failed || type == UaType::Null) {
        // A null variant is a bare zero byte; flags without a type are a fault. A failed read also
        // lands here, since it gives a mask of 0.
        if (int(type) != 0 || hasDimensions || isArray)
            fail();
        leave();
        return v;
    }
    if (int(type) > UaLastBuiltInType) {
        fail();
        leave();
        return v;
    }
    const size_t size = UaVariant::fixedSize(type);
    int32_t count = 1;
    if (isArray) {
        // A text element takes its 4-byte length at least, a structure one byte.
        count = readArrayLength(size ? size : (UaVariant::isTextType(type) ? 4 : 1));
    }
    if (size) {
        // An array's count was checked against the bytes left, so the message itself bounds this
        // allocation; a scalar takes one element.
        std::vector<uint8_t> raw(size_t(count) * size);
        // The wire is little-endian, as is every machine this runs on:
        // the bytes are kept as they come.
        if (readRaw(raw.data(), raw.size()))
            v = UaVariant::fixed(type, isArray, std::move(raw));
    } else {
        std::vector<std::string> elements;
        elements.reserve(size_t(count));
        for (int32_t i = 0; i < count && ok(); ++i)
            elements.push_back(UaVariant::isTextType(type) ? readString() : readEncodedElement(type));
        if (UaVariant::isTextType(type) && !isArray)
            v = UaVariant::text(type, elements.empty() ? std::string() : elements.front());
        else if (UaVariant::isTextType(type))
            v = UaVariant::textArray(type, std::move(elements));
        else
            v = UaVariant::encodedArray(type, std::move(elements), isArray);
    }
    // Dimensions follow the elements and are accepted only on an array: mask 0xC6 is a matrix of
    // type 6, while 0x46 fails.
    if (hasDimensions) {
        if (!isArray) {
            fail();
        } else {
            const int32_t dimensionCount = readArrayLength(4);
            std::vector<int32_t> dimensions;
            dimensions.reserve(size_t(dimensionCount));
            for (int32_t i = 0; i < dimensionCount && ok(); ++i)
                dimensions.push_back(readInt32());
            v.setDimensions(std::move(dimensions));
        }
    }
    leave();
    // A fault anywhere inside drops what was built.
    if (m_failed)
        return UaVariant();
    return v;
}

UaDataValue UaBinaryDecoder::readDataValue()
{
    UaDataValue value;
    if (!enter())
        return value;
    const uint8_t mask = readByte();
    if (mask & 0x01) {
        value.value = readVariant();
        value.hasValue = true;
    }
    if (mask & 0x02)
        value.status = readStatusCode();
    if (mask & 0x04)
        value.sourceTimestamp = readDateTime();
    // The wire order is not the bit order: the source picoseconds (0x10) come before the server
    // timestamp (0x08).
    if (mask & 0x10)
        value.sourcePicoseconds = readUInt16();
    if (mask & 0x08)
        value.serverTimestamp = readDateTime();
    if (mask & 0x20)
        value.serverPicoseconds = readUInt16();
    leave();
    return value;
}

void UaBinaryDecoder::skipDiagnosticInfo()
{
    if (!enter())
        return;
    const uint8_t mask = readByte();
    if (mask & 0x01)
        readInt32();
    if (mask & 0x02)
        readInt32();
    if (mask & 0x08)
        readInt32();
    if (mask & 0x04)
        readInt32();
    if (mask & 0x10)
        readString();
    if (mask & 0x20)
        readStatusCode();
    // The inner diagnostic recurses; enter() bounds how deep.
    if (mask & 0x40)
        skipDiagnosticInfo();
    leave();
}

void UaBinaryDecoder::skipDiagnosticInfos()
{
    // An entry takes at least its mask byte.
    const int32_t count = readArrayLength(1);
    for (int32_t i = 0; i < count && ok(); ++i)
        skipDiagnosticInfo();
}
