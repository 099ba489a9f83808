// Every response the OPC UA client decodes, from the input: the first byte
// picks the service, the rest is the answer after its encoding id. Values
// read are also stored as each of the client's types, as the client library
// does for its callers.
#include "OpcUaValueCodec.h"
#include "UaAttributeMessages.h"
#include "UaSessionMessages.h"
#include "UaSubscriptionMessages.h"
#include "UaViewMessages.h"

namespace {

void storeEverywhere(const UaVariant &value)
{
    // Room for the largest store made here: type 12 is offered all 300 bytes, the other types 8.
    uint8_t buffer[300];
    for (size_t i = 0; i < value.length() && i < 4; ++i) {
        // Type 0 is tried as well, though the loop further down starts at 1. An empty value skips
        // this part, and of a long array only the first four elements are stored.
        for (int type = 0; type <= 12; ++type)
            OpcUaValueCodec::storeElement(value, i, type, buffer, type == 12 ? int(sizeof buffer) : 8);
    }
    for (int type = 1; type <= 12; ++type) {
        // Each type gets a fresh conversion of the same value, so an element replaced for one type
        // does not carry over to the next.
        UaVariant typed = OpcUaValueCodec::toTypedArray(value, type);
        const uint8_t bytes[8] = { 1, 2, 3, 4, 5, 6, 7, 0 };
        int length = 8;
        OpcUaValueCodec::replaceElement(typed, 0, type, bytes, length);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The decoder starts behind the byte that picks the service; an input of one byte leaves it
    // nothing to read.
    UaBinaryDecoder d(data + 1, size - 1);
    UaResponseHeader header;
    // The service decoders go on with the same decoder, so they start where the header stopped.
    // The switch is reached whatever became of the header.
    header.decode(d);
    // Remainders 0 to 10 each pick a response and 11 falls to the default: a first byte of 14
    // gives 2, the browse answer, and 23 gives 11.
    switch (data[0] % 12) {
    case 0: {
        std::vector<UaDataValue> results;
        if (decodeReadResponse(d, results)) {
            for (const UaDataValue &v : results)
                storeEverywhere(v.value);
        }
        break;
    }
    case 1: {
        std::vector<uint32_t> results;
        decodeWriteResponse(d, results);
        break;
    }
    case 2: {
        UaBrowseResult result;
        decodeBrowseResponse(d, result);
        // The references are walked whether or not the decoding succeeded, so what a broken answer
        // left in the result is turned into text too.
        for (const UaReferenceDescription &r : result.references)
            (void)r.nodeId.nodeId.toString();
        break;
    }
    case 3: {
        UaCreateSessionResponse r;
        decodeCreateSessionResponse(d, r);
        break;
    }
    case 4: {
        std::vector<uint8_t> nonce;
        decodeActivateSessionResponse(d, nonce);
        break;
    }
    case 5: {
        std::vector<UaEndpointDescription> endpoints;
        decodeGetEndpointsResponse(d, endpoints);
        break;
    }
    case 6: {
        std::vector<UaApplicationDescription> servers;
        decodeFindServersResponse(d, servers);
        break;
    }
    case 7: {
        UaSubscriptionRevised r;
        decodeCreateSubscriptionResponse(d, r);
        break;
    }
    case 8: {
        std::vector<uint32_t> results;
        decodeStatusResults(d, results);
        break;
    }
    case 9: {
        std::vector<UaMonitoredItemCreateResult> results;
        decodeCreateMonitoredItemsResponse(d, results);
        break;
    }
    case 10: {
        UaPublishResult result;
        if (decodePublishResponse(d, result)) {
            for (const UaMonitoredItemNotification &n : result.dataChanges)
                storeEverywhere(n.value.value);
        }
        break;
    }
    default: {
        // No response here: the bytes after the first are parsed as the text of a node id,
        // including those the header decoding has already read. The length is passed along, so a
        // zero byte does not end the text early.
        UaNodeId id;
        UaNodeId::parse(std::string(reinterpret_cast<const char *>(data + 1), size - 1), id);
        (void)id.toString();
        break;
    }
    }
    return 0;
}
