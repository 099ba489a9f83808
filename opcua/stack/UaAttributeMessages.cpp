/*
 * Turns the attribute read and write services into bytes and back. A request goes out as its
 * encoding id, the common header, its own parameters and a counted list of nodes. A response is
 * taken from its result array on, so the caller must already have read the response's id and
 * header.
 */
#include "UaAttributeMessages.h"

void UaReadValueId::encode(UaBinaryEncoder &e) const
{
    e.writeNodeId(nodeId);
    e.writeUInt32(attributeId);
    // An empty range goes out as a null string, which asks for the whole value.
    if (indexRange.empty())
        e.writeNullString();
    else
        e.writeString(indexRange);
    e.writeUInt16(0);   // default data encoding
    e.writeNullString();
}

void encodeReadRequest(UaBinaryEncoder &e, const UaRequestHeader &header, double maxAge, UaTimestamps timestamps,
                       const UaReadValueId *nodes, size_t count)
{
    e.writeNodeId(UaNodeId(0, UaEncodingId::ReadRequest));
    header.encode(e);
    e.writeDouble(maxAge);
    e.writeInt32(int32_t(timestamps));
    e.writeInt32(int32_t(count));
    for (size_t i = 0; i < count; ++i)
        nodes[i].encode(e);
}

bool decodeReadResponse(UaBinaryDecoder &d, std::vector<UaDataValue> &results)
{
    // A data value takes at least its mask byte, so the count cannot exceed the bytes left.
    const int32_t count = d.readArrayLength(1);
    results.resize(size_t(count));
    for (UaDataValue &value : results)
        value = d.readDataValue();
    d.skipDiagnosticInfos();
    return d.ok();
}

void encodeWriteRequest(UaBinaryEncoder &e, const UaRequestHeader &header, const UaWriteValue *nodes, size_t count)
{
    e.writeNodeId(UaNodeId(0, UaEncodingId::WriteRequest));
    header.encode(e);
    e.writeInt32(int32_t(count));
    for (size_t i = 0; i < count; ++i) {
        e.writeNodeId(nodes[i].nodeId);
        e.writeUInt32(nodes[i].attributeId);
        if (nodes[i].indexRange.empty())
            e.writeNullString();
        else
            e.writeString(nodes[i].indexRange);
        // Status 0 and zero timestamps are left out of the encoding.
        e.writeDataValue(nodes[i].value);
    }
}

bool decodeWriteResponse(UaBinaryDecoder &d, std::vector<uint32_t> &results)
{
    const int32_t count = d.readArrayLength(4);
    results.resize(size_t(count));
    for (uint32_t &status : results)
        status = d.readStatusCode();
    d.skipDiagnosticInfos();
    return d.ok();
}
