/*
 * Holds what a Browse asks about a node and the references that come back, with the functions that
 * encode and decode them.
 */
#ifndef UAVIEWMESSAGES_H
#define UAVIEWMESSAGES_H

#include "UaMessageHeaders.h"

struct UaBrowseDescription
{
    UaNodeId nodeId;
    int32_t browseDirection = 0;   // forward
    UaNodeId referenceTypeId = UaNodeId(0, 33);   // HierarchicalReferences
    // HierarchicalReferences is an abstract type, so the default finds references only through its
    // subtypes.
    bool includeSubtypes = true;
    // 0 filters nothing: nodes of every class are returned.
    uint32_t nodeClassMask = 0;
    // 1 + 2 + 4 + 8 + 16 + 32, the six bits that request every optional field of a reference.
    uint32_t resultMask = 63;
};

struct UaReferenceDescription
{
    UaNodeId referenceTypeId;
    bool isForward = true;
    UaExpandedNodeId nodeId;
    UaQualifiedName browseName;
    UaLocalizedText displayName;
    int32_t nodeClass = 0;
    UaExpandedNodeId typeDefinition;
};

struct UaBrowseResult
{
    uint32_t statusCode = 0;
    // Not empty when the server holds more references for this node.
    std::vector<uint8_t> continuationPoint;
    std::vector<UaReferenceDescription> references;
};

void encodeBrowseRequest(UaBinaryEncoder &e, const UaRequestHeader &header, uint32_t maxReferencesPerNode,
                         const UaBrowseDescription &node);
void encodeBrowseNextRequest(UaBinaryEncoder &e, const UaRequestHeader &header, bool release,
                             const std::vector<uint8_t> &continuationPoint);
// Browse and BrowseNext answer alike: the result of the one node asked.
bool decodeBrowseResponse(UaBinaryDecoder &d, UaBrowseResult &result);

#endif
