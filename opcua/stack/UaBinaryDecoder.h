#ifndef UABINARYDECODER_H
#define UABINARYDECODER_H

#include "UaVariant.h"

#include <cstdint>
#include <string>
#include <vector>

// Reads the protocol's binary encoding from bytes that come from a peer.
// Nothing is trusted: every length must fit the bytes left, an array's count
// must fit them at its elements' smallest size, and values nested in values
// (variants, data values, diagnostics) stop at a fixed depth. The first fault
// marks the decoder failed; from then on every read returns an empty value,
// so a caller checks ok() once after a whole structure.
class UaBinaryDecoder
{
public:
    static constexpr int MaxDepth = 16;

    UaBinaryDecoder(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    explicit UaBinaryDecoder(const std::vector<uint8_t> &bytes) : m_data(bytes.data()), m_size(bytes.size()) {}

    bool ok() const { return !m_failed; }
    void fail() { m_failed = true; }
    size_t position() const { return m_pos; }
    size_t remaining() const { return m_failed ? 0 : m_size - m_pos; }
    const uint8_t *current() const { return m_data + m_pos; }
    bool atEnd() const { return m_pos == m_size; }

    bool readBoolean() { return readByte() != 0; }
    uint8_t readByte();
    int8_t readSByte() { return int8_t(readByte()); }
    uint16_t readUInt16();
    int16_t readInt16() { return int16_t(readUInt16()); }
    uint32_t readUInt32();
    int32_t readInt32() { return int32_t(readUInt32()); }
    uint64_t readUInt64();
    int64_t readInt64() { return int64_t(readUInt64()); }
    float readFloat();
    double readDouble();
    uint32_t readStatusCode() { return readUInt32(); }
    UaDateTime readDateTime() { return readInt64(); }

    std::string readString();
    std::vector<uint8_t> readByteString();
    bool readRaw(void *out, size_t size);
    void skip(size_t size);

    UaNodeId readNodeId();
    UaExpandedNodeId readExpandedNodeId();
    UaQualifiedName readQualifiedName();
    UaLocalizedText readLocalizedText();
    UaExtensionObject readExtensionObject();
    UaVariant readVariant();
    UaDataValue readDataValue();
    void skipDiagnosticInfo();
    void skipDiagnosticInfos();

    // The count of an array whose elements take at least minElementSize bytes
    // each: -1 (null) reads as 0; a count the bytes left cannot hold fails.
    int32_t readArrayLength(size_t minElementSize);
    std::vector<std::string> readStringArray();
    std::vector<uint32_t> readUInt32Array();

private:
    bool need(size_t size);
    bool enter();
    void leave() { --m_depth; }
    // Decodes one element of a structured type and returns its encoding.
    std::string readEncodedElement(UaType type);

    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
    int m_depth = 0;
    bool m_failed = false;
};

#endif
