/*
 * Declares the messages that read and write node attributes: the caller fills plain node records,
 * one function appends the request to an encoder, and another fills the results from a decoder and
 * returns whether decoding succeeded.
 */
#ifndef UAATTRIBUTEMESSAGES_H
#define UAATTRIBUTEMESSAGES_H

#include "UaMessageHeaders.h"

namespace UaAttribute {
constexpr uint32_t NodeClass = 2;
constexpr uint32_t BrowseName = 3;
constexpr uint32_t DisplayName = 4;
constexpr uint32_t Value = 13;
} // namespace UaAttribute

// The numbers go on the wire as they stand, as an Int32.
enum class UaTimestamps : int32_t { Source = 0, Server = 1, Both = 2, Neither = 3 };

struct UaReadValueId
{
    UaNodeId nodeId;
    uint32_t attributeId = UaAttribute::Value;
    std::string indexRange;

    void encode(UaBinaryEncoder &e) const;
};

struct UaWriteValue
{
    UaNodeId nodeId;
    uint32_t attributeId = UaAttribute::Value;
    // Empty means the whole value.
    std::string indexRange;
    UaDataValue value;
};

void encodeReadRequest(UaBinaryEncoder &e, const UaRequestHeader &header, double maxAge, UaTimestamps timestamps,
                       const UaReadValueId *nodes, size_t count);
// The results go into results (reused: no allocation once it has grown).
bool decodeReadResponse(UaBinaryDecoder &d, std::vector<UaDataValue> &results);
void encodeWriteRequest(UaBinaryEncoder &e, const UaRequestHeader &header, const UaWriteValue *nodes, size_t count);
// After false, results may be partly filled.
bool decodeWriteResponse(UaBinaryDecoder &d, std::vector<uint32_t> &results);

#endif
