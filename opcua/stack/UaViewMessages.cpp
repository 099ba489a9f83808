/*
 * Writes the OPC UA Browse and BrowseNext requests for one node and reads the response they share.
 * The calls follow the field order of the binary encoding, which carries no field names, so moving
 * one would shift the meaning of all that follows. A continuation point in the response goes back
 * through encodeBrowseNextRequest() to fetch more.
 */
#include "UaViewMessages.h"

void encodeBrowseRequest(UaBinaryEncoder &e, const UaRequestHeader &header, uint32_t maxReferencesPerNode,
                         const UaBrowseDescription &node)
{
    e.writeNodeId(UaNodeId(0, UaEncodingId::BrowseRequest));
    header.encode(e);
    // A null view id with zero time and version means the whole address space.
    e.writeNodeId(UaNodeId());   // view
    e.writeDateTime(0);
    e.writeUInt32(0);
    e.writeUInt32(maxReferencesPerNode);
    e.writeInt32(1);
    e.writeNodeId(node.nodeId);
    e.writeInt32(node.browseDirection);
    e.writeNodeId(node.referenceTypeId);
    e.writeBoolean(node.includeSubtypes);
    e.writeUInt32(node.nodeClassMask);
    e.writeUInt32(node.resultMask);
}

void encodeBrowseNextRequest(UaBinaryEncoder &e, const UaRequestHeader &header, bool release,
                             const std::vector<uint8_t> &continuationPoint)
{
    e.writeNodeId(UaNodeId(0, UaEncodingId::BrowseNextRequest));
    header.encode(e);
    // True asks the server to free the continuation point instead of sending more references.
    e.writeBoolean(release);
    e.writeInt32(1);
    e.writeByteString(continuationPoint);
}

// The decoder must already stand behind the response header. True means only that the bytes could
// be decoded; result.statusCode tells whether the browse itself succeeded.
bool decodeBrowseResponse(UaBinaryDecoder &d, UaBrowseResult &result)
{
    const int32_t count = d.readArrayLength(12);
    if (count < 1)
        d.fail();
    for (int32_t i = 0; i < count && d.ok(); ++i) {
        UaBrowseResult r;
        r.statusCode = d.readStatusCode();
        r.continuationPoint = d.readByteString();
        const int32_t references = d.readArrayLength(15);
        r.references.resize(size_t(references));
        for (UaReferenceDescription &ref : r.references) {
            ref.referenceTypeId = d.readNodeId();
            ref.isForward = d.readBoolean();
            ref.nodeId = d.readExpandedNodeId();
            ref.browseName = d.readQualifiedName();
            ref.displayName = d.readLocalizedText();
            ref.nodeClass = d.readInt32();
            ref.typeDefinition = d.readExpandedNodeId();
        }
        // Later results are dropped but still read, since the diagnostic infos lie behind them.
        if (i == 0)
            result = std::move(r);
    }
    d.skipDiagnosticInfos();
    return d.ok();
}
