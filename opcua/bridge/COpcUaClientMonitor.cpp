// COpcUaClient: the subscription and its monitored items.
#include "COpcUaClient.h"

#include "CCallback.h"
#include "OpcUaResult.h"
#include "UaStatusCodes.h"
#include "UaSubscription.h"
#include "UaTrace.h"

#include <algorithm>
#include <cstring>

namespace {

// Calls to the server run with the client lock held, so these timeouts also bound how long other
// callers wait. Replacing a subscription makes two such calls, a delete and a create, up to about
// 20 seconds.
constexpr int SubscriptionTimeoutMs = 10000;
constexpr int MonitorTimeoutMs = 3000;
// Used both to split the requests and to find an item's batch status again, so the two places must
// share this value.
constexpr int Batch = 20;

UaMonitoredItemCreateRequest itemRequest(const UaNodeId &id, uint32_t clientHandle)
{
    UaMonitoredItemCreateRequest request;
    request.itemToMonitor.nodeId = id;
    request.itemToMonitor.attributeId = 13;
    request.monitoringMode = 2;
    request.clientHandle = clientHandle;
    // The server is asked to sample every 100 ms but to queue one value and drop the older. With a
    // publishing interval of 1000 ms, about ten samples are taken and only the newest is
    // delivered.
    request.samplingInterval = 100;
    request.queueSize = 1;
    request.discardOldest = true;
    return request;
}

OpcUaNode *copyOf(const OpcUaNode *node)
{
    auto *copy = new OpcUaNode;
    std::memcpy(copy, node, sizeof *copy);
    // The copy outlives the call and must not point into the caller's node tree, which may be
    // freed meanwhile.
    copy->parent = copy->next = copy->child = nullptr;
    return copy;
}

// A new entry for `node` under `key`, as the data changes find it.
_monitItemMsg newItem(uint32_t key, const OpcUaNode *node)
{
    _monitItemMsg item;
    std::memset(&item, 0, sizeof item);
    // Handles are the key plus one, so key 0 is sent as handle 1. The create requests use the same
    // sum, and both must change together.
    item.clientHandle = key + 1;
    item.node = copyOf(node);
    return item;
}

bool sameIndexes(const _monitItemMsg &item, const uint32_t *indexes, int count)
{
    // Order counts: {1, 2} does not match {2, 1}. The counts are compared first, so memcmp runs
    // only over equal lengths. An entry for a whole node has a count of 0 and matches no element
    // request.
    return item.indexCount == count && std::memcmp(item.index, indexes, sizeof(uint32_t) * size_t(count)) == 0;
}

} // namespace

int COpcUaClient::refuseWithoutSubscription(int noCallbackCode)
{
    // Ok is 0, which lets callers write the check as a condition. After it has passed, they use
    // m_subscription and m_callback without testing them again.
    if (!m_subscription) {
        setError(OpcUaResult::TextNoSubscription);
        return OpcUaResult::NoSubscription;
    }
    if (!m_callback) {
        setError(OpcUaResult::TextNoCallbackObject);
        return noCallbackCode;
    }
    return OpcUaResult::Ok;
}

void COpcUaClient::removeEntry(uint32_t key)
{
    // The caller holds the data lock. An unknown key returns early, so no key is released twice.
    // The entry holds a raw pointer to its node copy, which must be deleted before erase takes the
    // entry away.
    std::map<uint32_t, _monitItemMsg> &items = m_callback->items();
    const auto found = items.find(key);
    if (found == items.end())
        return;
    delete found->second.node;
    items.erase(found);
    m_callback->releaseKey(key);
}

int COpcUaClient::OpcUaCreateSubScription(double publishingInterval)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (const int refused = refuseWhileDown())
        return refused;
    // An old subscription goes first, together with its entries; if that fails, no new one is
    // created. m_lock is already held and is not recursive, so nothing on this path may lock it
    // again.
    if (m_subscription && OpcUaDeleteSubScription() != OpcUaResult::Ok)
        return OpcUaResult::NoCallbackObject;
    UaSubscriptionSettings settings;
    settings.publishingInterval = publishingInterval;
    // Both counts are in publishing intervals, and the server may revise them. At 500 ms, a silent
    // subscription sends a keep-alive after 5 intervals, 2.5 seconds, and would expire after
    // 100000, nearly 14 hours.
    settings.lifetimeCount = 100000;
    settings.maxKeepAliveCount = 5;
    settings.maxNotificationsPerPublish = 0;
    settings.priority = 0;
    settings.publishingEnabled = true;
    const uint32_t status = m_session->createSubscription(settings, 1, m_callback.get(), m_subscription,
                                                          SubscriptionTimeoutMs);
    if (!UaStatus::isGood(status)) {
        // Later calls take a non-null pointer as proof of a subscription, so a failed create must
        // leave it null.
        m_subscription = nullptr;
        setError(OpcUaResult::TextCreateSubscriptionFailed);
        return OpcUaResult::SubscriptionFailed;
    }
    return OpcUaResult::Ok;
}

int COpcUaClient::OpcUaDeleteSubScription()
{
    if (const int refused = refuseWhileDown())
        return refused;
    if (const int refused = refuseWithoutSubscription(OpcUaResult::NoCallbackObject))
        return refused;
    // The server is asked without the data lock: its answer comes through
    // the receive thread, which may be delivering a data change under it.
    const uint32_t status = m_session->deleteSubscription(m_subscription, SubscriptionTimeoutMs);
    // The subscription and its entries are dropped whatever the server answered. After a failed
    // delete the caller gets an error, yet the client counts as having no subscription and a new
    // one can be created.
    m_subscription = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_callback->dataLock());
        m_callback->clearItems();
    }
    if (!UaStatus::isGood(status)) {
        setError(OpcUaResult::TextDeleteSubscriptionFailed);
        return OpcUaResult::SubscriptionFailed;
    }
    return OpcUaResult::Ok;
}

int COpcUaClient::OpcUaAddMonitNode(OpcUaNode *node, const uint32_t *indexes, int indexCount)
{
    if (!node)
        return invalidArgument();
    std::lock_guard<std::mutex> guard(m_lock);
    if (const int refused = refuseWhileDown())
        return refused;
    if (const int refused = refuseWithoutSubscription(OpcUaResult::MonitorFailed))
        return refused;
    // Null indexes or a count below 1 mean that the whole node is monitored.
    const bool element = indexes && indexCount > 0;
    // Bounds the copy into the entry's index array to 16 values, 64 bytes.
    if (element && indexCount > 16)
        return invalidArgument();
    UaNodeId id;
    // Checked before a key is taken, so a bad node id leaves nothing to undo.
    if (!SetNodeID(node, id))
        return OpcUaResult::NoNode;
    uint32_t key = 0;
    {
        // The entry is there before the server is asked, so that the first
        // data change, which may come before the answer, finds it.
        std::lock_guard<std::mutex> data(m_callback->dataLock());
        if (!m_callback->takeKey(key)) {
            setError(OpcUaResult::TextMonitorFailed);
            return OpcUaResult::MonitorFailed;
        }
        _monitItemMsg item = newItem(key, node);
        item.isArrayElement = element ? 1 : 0;
        if (element) {
            std::memcpy(item.index, indexes, sizeof(uint32_t) * size_t(indexCount));
            item.indexCount = indexCount;
        }
        m_callback->items()[key] = item;
    }
    // The indexes are not sent: the server monitors the node's whole value, and only the local
    // entry records which element is wanted.
    const UaMonitoredItemCreateRequest request = itemRequest(id, key + 1);
    std::vector<UaMonitoredItemCreateResult> results;
    const uint32_t status = m_subscription->createMonitoredItems(&request, 1, UaTimestamps::Both, results,
                                                                 MonitorTimeoutMs);
    std::lock_guard<std::mutex> data(m_callback->dataLock());
    // The call can succeed while the item itself is refused, so both statuses are checked. On
    // failure the entry made in advance is removed and its key becomes free again.
    if (!UaStatus::isGood(status) || results.empty() || !UaStatus::isGood(results.front().statusCode)) {
        removeEntry(key);
        setError(OpcUaResult::TextMonitorFailed);
        return OpcUaResult::MonitorFailed;
    }
    // Until now the id was 0 from the cleared entry. Removing and clearing need the real one to
    // name the item to the server.
    m_callback->items()[key].monitoredItemId = results.front().monitoredItemId;
    return OpcUaResult::Ok;
}

int COpcUaClient::OpcUaAddMultiMonitNode(OpcUaNode *nodes, int count)
{
    if (!nodes || count < 1)
        return invalidArgument();
    std::lock_guard<std::mutex> guard(m_lock);
    // Gives every node the same result and sets the error text once, for refusals that concern the
    // whole call.
    auto markAll = [&](int result, const char *text) {
        for (int i = 0; i < count; ++i)
            nodes[i].result = result;
        setError(text);
    };
    if (!connected()) {
        markAll(OpcUaResult::NotConnected, OpcUaResult::TextNotConnected);
        // Without a session the call returns Ok and the refusal shows only in the nodes, as in the
        // two cases below. Callers have to read each node's result.
        return m_session ? OpcUaResult::NotConnected : OpcUaResult::Ok;
    }
    if (!m_subscription) {
        markAll(OpcUaResult::NoSubscription, OpcUaResult::TextNoSubscription);
        return OpcUaResult::Ok;
    }
    if (!m_callback) {
        markAll(OpcUaResult::MonitorFailed, OpcUaResult::TextNoCallbackObject);
        return OpcUaResult::Ok;
    }
    // Every entry is made before the server is asked; the batches of 20 are
    // pipelined (each sent without waiting for the answers before it, within
    // the server's receive buffer) and their answers taken as they come.
    std::vector<UaMonitoredItemCreateRequest> requests;
    // Entry k of requests, sent and keys belongs to the same item, and sent[k] is its position in
    // the caller's array. If node 1 of three has a bad id, sent is {0, 2} and k = 1 leads back to
    // node 2.
    std::vector<int> sent;
    std::vector<uint32_t> keys;
    {
        std::lock_guard<std::mutex> data(m_callback->dataLock());
        for (int i = 0; i < count; ++i) {
            UaNodeId id;
            if (!SetNodeID(&nodes[i], id)) {
                nodes[i].result = OpcUaResult::NoNode;
                continue;
            }
            uint32_t key = 0;
            if (!m_callback->takeKey(key)) {
                nodes[i].result = OpcUaResult::MonitorFailed;
                setError(OpcUaResult::TextMonitorFailed);
                continue;
            }
            // These entries are for whole nodes; this call takes no element indexes.
            m_callback->items()[key] = newItem(key, &nodes[i]);
            requests.push_back(itemRequest(id, key + 1));
            sent.push_back(i);
            keys.push_back(key);
        }
    }
    // Every node was refused locally and already carries its result.
    if (requests.empty())
        return OpcUaResult::Ok;
    std::vector<uint32_t> batchStatus;
    std::vector<UaMonitoredItemCreateResult> results;
    m_subscription->createMonitoredItemsInBatches(requests.data(), requests.size(), Batch, UaTimestamps::Both,
                                                  batchStatus, results, MonitorTimeoutMs);
    std::lock_guard<std::mutex> data(m_callback->dataLock());
    for (size_t k = 0; k < sent.size(); ++k) {
        OpcUaNode &node = nodes[sent[k]];
        // 45 requests go out as batches of 20, 20 and 5, so item 40 looks up batchStatus[2]. A
        // failed batch fails only its own nodes, and its item results are not read.
        if (!UaStatus::isGood(batchStatus[k / Batch])) {
            removeEntry(keys[k]);
            node.result = OpcUaResult::MonitorFailed;
        } else if (!UaStatus::isGood(results[k].statusCode)) {
            removeEntry(keys[k]);
            node.result = OpcUaResult::MonitorFailed;
            setError(OpcUaResult::TextMonitorFailed);
        } else {
            m_callback->items()[keys[k]].monitoredItemId = results[k].monitoredItemId;
            node.result = OpcUaResult::Ok;
        }
    }
    return OpcUaResult::Ok;
}

int COpcUaClient::OpcUaRemoveMonitNode(OpcUaNode *node, const uint32_t *indexes, int indexCount)
{
    if (!node)
        return invalidArgument();
    std::lock_guard<std::mutex> guard(m_lock);
    if (const int refused = refuseWhileDown())
        return refused;
    if (const int refused = refuseWithoutSubscription(OpcUaResult::RemoveMonitorFailed))
        return refused;
    const bool element = indexes && indexCount > 0;
    if (element && indexCount > 16)
        return invalidArgument();
    uint32_t key = 0;
    uint32_t monitoredItemId = 0;
    bool found = false;
    {
        std::lock_guard<std::mutex> data(m_callback->dataLock());
        for (const auto &entry : m_callback->items()) {
            const _monitItemMsg &item = entry.second;
            // The comparison stops at the size of the field, so a text filling it without a
            // terminator is not overrun. Without indexes the node id alone decides, and the first
            // match in key order is taken.
            if (item.node && std::strncmp(item.node->nodeId, node->nodeId, sizeof node->nodeId) == 0
                && (!element || sameIndexes(item, indexes, indexCount))) {
                key = entry.first;
                // The key and id are copied out because the data lock has to be released before
                // the server is asked.
                monitoredItemId = item.monitoredItemId;
                found = true;
                break;
            }
        }
    }
    if (!found) {
        setError(OpcUaResult::TextMonitorNotFound);
        return OpcUaResult::MonitorNotFound;
    }
    std::vector<uint32_t> results;
    const uint32_t status = m_subscription->deleteMonitoredItems({ monitoredItemId }, results, MonitorTimeoutMs);
    // On a refusal the entry stays, so the removal can be tried again. It also stays while the
    // answer is awaited, since data changes may still arrive for it.
    if (!UaStatus::isGood(status) || results.empty() || !UaStatus::isGood(results.front())) {
        setError(OpcUaResult::TextRemoveMonitorFailed);
        return OpcUaResult::RemoveMonitorFailed;
    }
    std::lock_guard<std::mutex> data(m_callback->dataLock());
    removeEntry(key);
    return OpcUaResult::Ok;
}

int COpcUaClient::OpcUaClearMonitNode()
{
    if (const int refused = refuseWhileDown())
        return refused;
    std::lock_guard<std::mutex> guard(m_lock);
    if (const int refused = refuseWithoutSubscription(OpcUaResult::ClearMonitorFailed))
        return refused;
    std::vector<uint32_t> keys;
    std::vector<uint32_t> ids;
    {
        std::lock_guard<std::mutex> data(m_callback->dataLock());
        for (const auto &entry : m_callback->items()) {
            // Both lists are filled in the same pass, so position i means the same item in keys,
            // ids and later in results.
            keys.push_back(entry.first);
            ids.push_back(entry.second.monitoredItemId);
        }
    }
    if (ids.empty())
        return OpcUaResult::Ok;
    std::vector<uint32_t> results;
    const uint32_t status = m_subscription->deleteMonitoredItems(ids, results, MonitorTimeoutMs);
    // When the call as a whole fails, no entry is touched.
    if (!UaStatus::isGood(status)) {
        setError(OpcUaResult::TextClearMonitorFailed);
        return OpcUaResult::ClearMonitorFailed;
    }
    // Each item's own result decides: those the server kept stay listed.
    bool allRemoved = true;
    std::lock_guard<std::mutex> data(m_callback->dataLock());
    for (size_t i = 0; i < keys.size(); ++i) {
        // A missing result counts as a refusal. With good, bad, good for three items, the first
        // and third entries go, the second stays and the call reports ClearMonitorFailed.
        if (i < results.size() && UaStatus::isGood(results[i]))
            removeEntry(keys[i]);
        else
            allRemoved = false;
    }
    if (!allRemoved) {
        setError(OpcUaResult::TextClearMonitorFailed);
        return OpcUaResult::ClearMonitorFailed;
    }
    return OpcUaResult::Ok;
}
