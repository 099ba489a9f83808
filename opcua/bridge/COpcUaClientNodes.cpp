// COpcUaClient: node records, the browse tree and the tag-node list.
#include "COpcUaClient.h"

#include "COpcUaNodelist.h"
#include "OpcUaResult.h"
#include "UaStatusCodes.h"
#include "UaTrace.h"

#include <cstring>

namespace {

constexpr int BrowseTimeoutMs = 10000;
constexpr int ReadTimeoutMs = 2000;

// The record comes back unowned and belongs to the browse tree only once the caller hands it to
// setRoot.
OpcUaNode *rootRecord(const char *name, const std::string &nodeId, int32_t nodeClass)
{
    OpcUaNode *root = COpcUaNodelist::newNode();
    COpcUaNodelist::setText(root->browseName, name);
    COpcUaNodelist::setText(root->displayName, name);
    COpcUaNodelist::setText(root->locale, "CH");
    COpcUaNodelist::setText(root->nodeId, nodeId);
    root->nodeClass = nodeClass;
    return root;
}

} // namespace

bool COpcUaClient::SetNodeID(const OpcUaNode *node, UaNodeId &id)
{
    // The length is bounded by the field, so an id that fills it without a final zero is still
    // read within the record.
    const std::string text(node->nodeId, strnlen(node->nodeId, sizeof node->nodeId));
    if (UaNodeId::parse(text, id))
        return true;
    UaTrace::log(UaTrace::Error, "\"" + text + "\" is no node id: the node is left alone");
    return false;
}

OpcUaNode *COpcUaClient::OpcUaReadRootNode()
{
    return m_nodes->root();
}

// Finds or adds a tag node. The first id becomes the head and later ones its children: asking for
// A, B and C gives head A with children B and C. A record already in the list comes back as it is,
// and the dataType argument is then ignored.
OpcUaNode *COpcUaClient::OpcUaGetUaNode(const char *nodeId, _OpcUaDataType dataType)
{
    if (!nodeId || !*nodeId) {
        setError(OpcUaResult::TextInvalidArgument);
        return nullptr;
    }
    // Compared as stored: cut to 255 bytes.
    char stored[256] = {};
    std::strncpy(stored, nodeId, sizeof stored - 1);
    OpcUaNode *head = m_nodes->head();
    if (head) {
        if (OpcUaNode *found = COpcUaNodelist::find(head, stored))
            return found;
    }
    OpcUaNode *node = COpcUaNodelist::newNode();
    std::memcpy(node->nodeId, stored, sizeof stored);
    node->dataType = dataType;
    if (!head)
        m_nodes->setHead(node);
    else
        COpcUaNodelist::appendChild(head, node);
    return node;
}

// Loads one level of the browse tree. A null node starts a new tree at the server's root, a node
// found in the present tree gets its children renewed, and with no tree yet the given node's id
// starts one. Callers go deeper by passing a child record back in.
int COpcUaClient::OpcUaBrowse(OpcUaNode *node)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_session) {
        // The browse tree is freed here, so records taken from it earlier must not be used after
        // this return.
        m_nodes->setRoot(nullptr);
        setError(OpcUaResult::TextNotConnected);
        return OpcUaResult::NotConnected;
    }
    OpcUaNode *parent = nullptr;
    UaNodeId id;
    if (!node) {
        // Node 84 in namespace 0 is the Root folder of the standard OPC UA address space.
        id = UaNodeId(0, 84);
        parent = rootRecord("Root", id.toString(), 1);
        // The tree owns the record before the browse starts, so a failing browse does not leak it.
        m_nodes->setRoot(parent);
    } else if (m_nodes->root()) {
        // The record of the tree with that very node id (not one that merely begins with it).
        parent = COpcUaNodelist::find(m_nodes->root(), node->nodeId);
        if (!parent) {
            setError(OpcUaResult::TextNodeNotInTree);
            return OpcUaResult::NodeNotInTree;
        }
        if (!SetNodeID(parent, id))
            return OpcUaResult::NoNode;
        // The whole subtree goes, not just the direct children; without this a second browse would
        // append every child again. It comes after the id is parsed, so an unreadable id leaves
        // the old children in place.
        COpcUaNodelist::freeChildren(parent);
    } else {
        if (!SetNodeID(node, id))
            return OpcUaResult::NoNode;
        parent = rootRecord("Self_Root", id.toString(), 0);
        m_nodes->setRoot(parent);
    }
    if (!browseInternal(id, parent, nullptr)) {
        setError(OpcUaResult::TextBrowseFailed);
        return OpcUaResult::BrowseFailed;
    }
    return OpcUaResult::Ok;
}

bool COpcUaClient::browseInternal(const UaNodeId &id, OpcUaNode *parent, OpcUaNode *)
{
    UaBrowseDescription description;
    description.nodeId = id;
    UaBrowseResult result;
    uint32_t status = m_session->browse(description, 0, result, BrowseTimeoutMs);
    for (;;) {
        // Both the call's status and the node's own are checked, for the first answer and again
        // for each continuation.
        if (UaStatus::isBad(status) || UaStatus::isBad(result.statusCode))
            return false;
        for (const UaReferenceDescription &reference : result.references) {
            int32_t dataType = 0;
            _ArrayType shape;
            std::memset(&shape, 0, sizeof shape);
            if (!ReadDataType(reference.nodeId.nodeId, dataType, shape))
                return false;
            OpcUaNode *record = COpcUaNodelist::newNode();
            COpcUaNodelist::setText(record->nodeId, reference.nodeId.nodeId.toString());
            COpcUaNodelist::setText(record->browseName, reference.browseName.toString());
            COpcUaNodelist::setText(record->locale, reference.displayName.locale);
            COpcUaNodelist::setText(record->displayName, reference.displayName.text);
            record->nodeClass = reference.nodeClass;
            record->dataType = dataType;
            record->arrayType = shape;
            record->parent = parent;
            COpcUaNodelist::appendChild(parent, record);
        }
        if (result.continuationPoint.empty())
            return true;
        // The point is copied because browseNext overwrites result, which holds it.
        const std::vector<uint8_t> point = result.continuationPoint;
        status = m_session->browseNext(false, point, result, BrowseTimeoutMs);
    }
}

bool COpcUaClient::ReadDataType(const UaNodeId &id, int32_t &dataType, _ArrayType &shape)
{
    if (!m_session) {
        setError(OpcUaResult::TextNotConnected);
        return false;
    }
    UaReadValueId read;
    read.nodeId = id;
    std::vector<UaDataValue> results;
    if (UaStatus::isBad(m_session->read(&read, 1, 0, UaTimestamps::Both, results, ReadTimeoutMs))) {
        setError(OpcUaResult::TextReadDataTypeFailed);
        return false;
    }
    std::memset(&shape, 0, sizeof shape);
    const UaDataValue &value = results.front();
    // Returning true with type 0 lets browseInternal go on; false would end the browse at the
    // first folder.
    if (!UaStatus::isGood(value.status)) {
        // Objects, folders and the like have no value.
        dataType = 0;
        setError(OpcUaResult::TextReadDataTypeFailed);
        return true;
    }
    const int type = int(value.value.type());
    // Type numbers outside 1 to 12 are recorded as 0: 12 stays 12, 13 becomes 0.
    dataType = type >= 1 && type <= 12 ? type : 0;
    if (!value.value.isArray())
        return true;
    const std::vector<int32_t> &dimensions = value.value.dimensions();
    if (!value.value.isMatrix()) {
        shape.isArray = 1;
        shape.dimensions[0] = uint32_t(value.value.length());
        shape.dimensionCount = 1;
        return true;
    }
    uint64_t product = 1;
    // Dimensions 3 and 4 give 12, so a matrix of 12 elements keeps its shape, while one of 11
    // leaves shape cleared.
    for (int32_t d : dimensions)
        product *= uint64_t(d > 0 ? d : 0);
    if (dimensions.size() > 16 || product != value.value.length())
        return true;   // a matrix whose dimensions disagree with its elements: no shape
    shape.isArray = 1;
    shape.dimensionCount = int32_t(dimensions.size());
    for (size_t i = 0; i < dimensions.size(); ++i)
        shape.dimensions[i] = uint32_t(dimensions[i]);
    return true;
}
