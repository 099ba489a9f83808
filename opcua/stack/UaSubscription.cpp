/*
 * Makes and removes the monitored items of one subscription by handing encode and decode callbacks
 * to the session, which does the exchange. Single requests go through call and return one status,
 * while batches go through callAll and give one status per request. The callbacks capture the
 * caller's arrays and result vectors by reference, so these must stay alive and unchanged until
 * the call returns.
 */
#include "UaSubscription.h"

#include "UaSession.h"
#include "UaStatusCodes.h"

#include <algorithm>

namespace {

// Tells the session that items are being made, for as long as they are.
class ItemCreation
{
public:
    explicit ItemCreation(UaSession &session) : m_session(session) { m_session.beginItemCreation(); }
    ~ItemCreation() { m_session.endItemCreation(); }
    ItemCreation(const ItemCreation &) = delete;
    ItemCreation &operator=(const ItemCreation &) = delete;

private:
    UaSession &m_session;
};

} // namespace

UaSubscription::UaSubscription(UaSession &session, uint32_t clientHandle, UaSubscriptionCallback *callback,
                               const UaSubscriptionRevised &revised)
    : m_session(session), m_clientHandle(clientHandle), m_callback(callback), m_revised(revised)
{
}

uint32_t UaSubscription::createMonitoredItems(const UaMonitoredItemCreateRequest *items, size_t count,
                                              UaTimestamps timestamps,
                                              std::vector<UaMonitoredItemCreateResult> &results, int timeoutMs)
{
    // Cleared first, so a call that fails before any decoding leaves no results from an earlier
    // one.
    results.clear();
    return m_session.call(
        [&](UaBinaryEncoder &e, const UaRequestHeader &header) {
            encodeCreateMonitoredItemsRequest(e, header, id(), timestamps, items, count);
        },
        [&](UaBinaryDecoder &d) { return decodeCreateMonitoredItemsResponse(d, results); }, timeoutMs);
}

void UaSubscription::createMonitoredItemsInBatches(const UaMonitoredItemCreateRequest *items, size_t count,
                                                  size_t batch, UaTimestamps timestamps,
                                                  std::vector<uint32_t> &batchStatus,
                                                  std::vector<UaMonitoredItemCreateResult> &results, int timeoutMs)
{
    // Rounds up so that a short last batch gets its own request: 250 items by 100 give (250 + 99)
    // / 100 = 3 requests, starting at 0, 100 and 200, the last with 50 items. A batch of 0 makes
    // no requests and avoids dividing by zero.
    const size_t requests = batch ? (count + batch - 1) / batch : 0;
    // Sized up front so that each answer lands at its items' own positions, whatever the order of
    // answers. Items of an unanswered request keep the default entry with status code 0, so
    // batchStatus must be checked first.
    results.assign(count, UaMonitoredItemCreateResult());
    std::vector<UaMonitoredItemCreateResult> answer;
    // A new subscription's publish requests wait for these items, and follow
    // them at once (see UaSession::createSubscription).
    const ItemCreation creation(m_session);
    m_session.callAll(
        requests,
        [&](size_t i, UaBinaryEncoder &e, const UaRequestHeader &header) {
            const size_t first = i * batch;
            encodeCreateMonitoredItemsRequest(e, header, id(), timestamps, items + first,
                                              std::min(batch, count - first));
        },
        [&](size_t i, UaBinaryDecoder &d) {
            const size_t first = i * batch;
            const size_t size = std::min(batch, count - first);
            if (!decodeCreateMonitoredItemsResponse(d, answer))
                return false;
            // An answer with too few results marks the remaining items BadUnknownResponse; surplus
            // results are dropped.
            for (size_t k = 0; k < size; ++k)
                results[first + k] = k < answer.size() ? answer[k] : UaMonitoredItemCreateResult{ UaStatus::BadUnknownResponse };
            return true;
        },
        batchStatus, timeoutMs);
}

uint32_t UaSubscription::deleteMonitoredItems(const std::vector<uint32_t> &ids, std::vector<uint32_t> &results,
                                              int timeoutMs)
{
    results.clear();
    return m_session.call(
        [&](UaBinaryEncoder &e, const UaRequestHeader &header) {
            encodeDeleteMonitoredItemsRequest(e, header, id(), ids);
        },
        [&](UaBinaryDecoder &d) { return decodeStatusResults(d, results); }, timeoutMs);
}
