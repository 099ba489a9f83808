#ifndef UASUBSCRIPTION_H
#define UASUBSCRIPTION_H

#include "UaSubscriptionMessages.h"

class UaSession;

// Receives a subscription's data changes, on the session's receive thread.
class UaSubscriptionCallback
{
public:
    virtual void dataChange(uint32_t clientSubscriptionHandle,
                            const std::vector<UaMonitoredItemNotification> &notifications) = 0;
    // The server ended the subscription (status Bad) or changed its state.
    virtual void subscriptionStatusChanged(uint32_t clientSubscriptionHandle, uint32_t status)
    {
        (void)clientSubscriptionHandle;
        (void)status;
    }

protected:
    ~UaSubscriptionCallback() = default;
};

// One subscription of a session: its monitored items are made and removed
// here; its notifications come through the session's publish requests.
class UaSubscription
{
public:
    UaSubscription(UaSession &session, uint32_t clientHandle, UaSubscriptionCallback *callback,
                   const UaSubscriptionRevised &revised);

    uint32_t id() const { return m_revised.subscriptionId; }
    uint32_t clientHandle() const { return m_clientHandle; }
    const UaSubscriptionRevised &revised() const { return m_revised; }
    UaSubscriptionCallback *callback() const { return m_callback; }

    uint32_t createMonitoredItems(const UaMonitoredItemCreateRequest *items, size_t count, UaTimestamps timestamps,
                                  std::vector<UaMonitoredItemCreateResult> &results, int timeoutMs);
    // Items in requests of at most batch items each, pipelined (UaSession::callAll):
    // batchStatus gets each request's outcome, results each item's (of requests
    // that were answered).
    void createMonitoredItemsInBatches(const UaMonitoredItemCreateRequest *items, size_t count, size_t batch,
                                       UaTimestamps timestamps, std::vector<uint32_t> &batchStatus,
                                       std::vector<UaMonitoredItemCreateResult> &results, int timeoutMs);
    uint32_t deleteMonitoredItems(const std::vector<uint32_t> &ids, std::vector<uint32_t> &results, int timeoutMs);

private:
    UaSession &m_session;
    uint32_t m_clientHandle;
    UaSubscriptionCallback *m_callback;
    UaSubscriptionRevised m_revised;
};

#endif
