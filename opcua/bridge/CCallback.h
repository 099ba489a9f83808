#ifndef CCALLBACK_H
#define CCALLBACK_H

#include "COpcUaClientInterface.h"
#include "UaSession.h"
#include "UaSubscription.h"

#include <map>
#include <mutex>
#include <set>

// Receives what the stack reports: the session's connection status and the
// subscription's data changes, which it turns into _OpcUaDataChangeMsg
// records for the installed callback. It keeps the monitored-item map (key =
// client handle - 1) under its data lock, with the pool of client handles:
// a new item takes the lowest free handle (1 to 20000), so that a live
// item's handle is never given again.
class CCallback final : public UaSubscriptionCallback
{
public:
    static constexpr uint32_t MaxItems = 20000;

    CCallback() = default;
    ~CCallback();
    CCallback(const CCallback &) = delete;
    CCallback &operator=(const CCallback &) = delete;

    void connectionStatusChanged(uint32_t clientConnectionId, int serverStatus);
    int connectionStatus();

    void dataChange(uint32_t clientSubscriptionHandle,
                    const std::vector<UaMonitoredItemNotification> &notifications) override;
    void subscriptionStatusChanged(uint32_t clientSubscriptionHandle, uint32_t status) override;
    void newEvents() {}

    void installOpcUaCallBack(COpcUaClientInterface::OpcUaCallBack *callback);
    void installClient(void *client) { m_client = client; }
    static unsigned long ChangeArray(const uint32_t *indexes, const uint32_t *dimensions, int count);

    // The data lock and the map it guards (COpcUaClient's monitored-item operations).
    std::mutex &dataLock() { return m_dataLock; }
    std::map<uint32_t, _monitItemMsg> &items() { return m_items; }
    // The lowest free key, marked used; false when all MaxItems are in use.
    bool takeKey(uint32_t &key);
    void releaseKey(uint32_t key);
    // Frees every entry's node copy and empties the map (data lock held).
    void clearItems();

private:
    std::mutex m_statusLock;
    int m_status = 0;
    std::mutex m_dataLock;
    std::map<uint32_t, _monitItemMsg> m_items;
    std::set<uint32_t> m_freeKeys;   // released keys below m_nextKey
    uint32_t m_nextKey = 0;   // keys from here on were never handed out
    COpcUaClientInterface::OpcUaCallBack *m_callback = nullptr;
    void *m_client = nullptr;
};

#endif
