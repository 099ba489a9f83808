#include "UaSubscription.h"

#include "UaSession.h"

UaSubscription::UaSubscription(UaSession &session, uint32_t clientHandle, UaSubscriptionCallback *callback,
                               const UaSubscriptionRevised &revised)
    : m_session(session), m_clientHandle(clientHandle), m_callback(callback), m_revised(revised)
{
}

uint32_t UaSubscription::createMonitoredItems(const UaMonitoredItemCreateRequest *items, size_t count,
                                              UaTimestamps timestamps,
                                              std::vector<UaMonitoredItemCreateResult> &results, int timeoutMs)
{
    results.clear();
    return m_session.call(
        [&](UaBinaryEncoder &e, const UaRequestHeader &header) {
            encodeCreateMonitoredItemsRequest(e, header, id(), timestamps, items, count);
        },
        [&](UaBinaryDecoder &d) { return decodeCreateMonitoredItemsResponse(d, results); }, timeoutMs);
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
