/*
 * Lays one-line writers over a few sized ones: the wider signed integers, status codes and times
 * are cast and passed on to the unsigned writer of their width. Writes go to the end of the
 * buffer, so the order of calls is the order on the wire; patchUInt32() goes back to fill in a
 * number.
 */
#ifndef UABINARYENCODER_H
#define UABINARYENCODER_H

#include "UaVariant.h"

#include <cstdint>
#include <string>
#include <vector>

// Writes the protocol's binary encoding (little-endian) at the end of a byte
// buffer that the caller owns and may reuse, so that a steady exchange
// allocates nothing once the buffer has grown.
class UaBinaryEncoder
{
public:
    explicit UaBinaryEncoder(std::vector<uint8_t> &out) : m_out(out) {}

    // Counts from the start of the buffer, including what was there before this encoder.
    size_t position() const { return m_out.size(); }
    std::vector<uint8_t> &buffer() { return m_out; }

    void writeBoolean(bool v) { writeByte(v ? 1 : 0); }
    void writeByte(uint8_t v) { m_out.push_back(v); }
    void writeSByte(int8_t v) { m_out.push_back(uint8_t(v)); }
    void writeUInt16(uint16_t v);
    void writeInt16(int16_t v) { writeUInt16(uint16_t(v)); }
    void writeUInt32(uint32_t v);
    void writeInt32(int32_t v) { writeUInt32(uint32_t(v)); }
    void writeUInt64(uint64_t v);
    void writeInt64(int64_t v) { writeUInt64(uint64_t(v)); }
    void writeFloat(float v);
    void writeDouble(double v);
    void writeStatusCode(uint32_t v) { writeUInt32(v); }
    void writeDateTime(UaDateTime v) { writeInt64(v); }

    void writeString(const std::string &v);
    void writeNullString() { writeInt32(-1); }
    void writeByteString(const uint8_t *data, size_t size);
    // For an empty vector data() may or may not be null, so either length -1 or 0 can go out;
    // UaBinaryDecoder reads both as empty.
    void writeByteString(const std::vector<uint8_t> &v) { writeByteString(v.data(), v.size()); }
    void writeRaw(const void *data, size_t size);

    void writeNodeId(const UaNodeId &id);
    void writeExpandedNodeId(const UaExpandedNodeId &id);
    void writeQualifiedName(const UaQualifiedName &name);
    void writeLocalizedText(const UaLocalizedText &text);
    void writeExtensionObject(const UaExtensionObject &object);
    // A structure given by its encoding id, whose body the callback writes.
    template<typename Body>
    void writeEncodedStructure(uint32_t encodingId, Body &&body)
    {
        writeNodeId(UaNodeId(0, encodingId));
        writeByte(1);
        const size_t lengthAt = position();
        // Keeps room for the length, which is known only after the body is written. With lengthAt
        // 5 and a body of 10 bytes, position() ends at 19, and 19 - 5 - 4 = 10 is patched in.
        writeInt32(0);
        body(*this);
        patchUInt32(lengthAt, uint32_t(position() - lengthAt - 4));
    }
    void writeNullExtensionObject();
    void writeVariant(const UaVariant &value);
    void writeDataValue(const UaDataValue &value);
    void writeEmptyDiagnosticInfo() { writeByte(0); }

    void writeStringArray(const std::vector<std::string> &v);
    void writeUInt32Array(const std::vector<uint32_t> &v);

    void patchUInt32(size_t at, uint32_t v);

private:
    // A reference: the buffer must outlive the encoder.
    std::vector<uint8_t> &m_out;
};

#endif
