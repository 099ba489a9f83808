/*
 * Turns the stack's data changes into flat message records for the installed callback, and keeps
 * the last valid connection status. A notification finds its item by its client handle, passes the
 * checks on status, type and array shape, and is then copied out and delivered. One lock guards
 * the status, another the items, the key pool and the callback pointer. takeKey, releaseKey and
 * clearItems do not lock by themselves: whoever changes the items holds the data lock around them.
 */
#include "CCallback.h"

#include "OpcUaValueCodec.h"
#include "UaStatusCodes.h"

#include <cstring>

CCallback::~CCallback()
{
    clearItems();
}

// A status outside 0 to 5 is dropped and the last one stays. The lock of its own lets the status
// be asked for while a data change is being delivered.
void CCallback::connectionStatusChanged(uint32_t clientConnectionId, int serverStatus)
{
    (void)clientConnectionId;
    if (serverStatus < 0 || serverStatus > 5)
        return;
    std::lock_guard<std::mutex> guard(m_statusLock);
    m_status = serverStatus;
}

int CCallback::connectionStatus()
{
    std::lock_guard<std::mutex> guard(m_statusLock);
    return m_status;
}

// Waits for a running dataChange, so the old callback is no longer called once this returns.
// DataChangeCallBack runs with the same lock held and so must not call this.
void CCallback::installOpcUaCallBack(COpcUaClientInterface::OpcUaCallBack *callback)
{
    std::lock_guard<std::mutex> guard(m_dataLock);
    m_callback = callback;
}

// Row-major position, the last index moving fastest: indexes {1, 2} in dimensions {3, 4} give 1 *
// 4 + 2 = 6.
unsigned long CCallback::ChangeArray(const uint32_t *indexes, const uint32_t *dimensions, int count)
{
    unsigned long position = 0;
    for (int i = 0; i < count; ++i) {
        unsigned long stride = 1;
        for (int j = i + 1; j < count; ++j)
            stride *= dimensions[j];
        position += indexes[i] * stride;
    }
    return position;
}

bool CCallback::takeKey(uint32_t &key)
{
    if (!m_freeKeys.empty()) {
        key = *m_freeKeys.begin();
        m_freeKeys.erase(m_freeKeys.begin());
        return true;
    }
    if (m_nextKey >= MaxItems)
        return false;
    key = m_nextKey++;
    return true;
}

// With m_nextKey at 5 and key 3 free, releasing key 4 takes m_nextKey to 4 and then, over the free
// 3, to 3. This keeps the free keys below m_nextKey, which lets takeKey find the lowest key at the
// set's start.
void CCallback::releaseKey(uint32_t key)
{
    if (key + 1 == m_nextKey) {
        --m_nextKey;
        // The fresh range grows back over released keys at its end.
        while (m_nextKey > 0 && m_freeKeys.erase(m_nextKey - 1))
            --m_nextKey;
    } else if (key < m_nextKey) {
        m_freeKeys.insert(key);
    }
}

void CCallback::clearItems()
{
    for (auto &entry : m_items)
        delete entry.second.node;
    m_items.clear();
    m_freeKeys.clear();
    m_nextKey = 0;
}

void CCallback::dataChange(uint32_t clientSubscriptionHandle,
                           const std::vector<UaMonitoredItemNotification> &notifications)
{
    (void)clientSubscriptionHandle;
    std::lock_guard<std::mutex> guard(m_dataLock);
    _OpcUaDataChangeMsg message;
    for (const UaMonitoredItemNotification &n : notifications) {
        const UaVariant &value = n.value.value;
        if (!UaStatus::isGood(n.value.status) || !OpcUaValueCodec::isValueType(int(value.type())))
            continue;
        // The key is the client handle less one: one look-up, not a walk.
        const auto found = n.clientHandle ? m_items.find(n.clientHandle - 1) : m_items.end();
        // Handle 0 has no key and ends here too.
        if (found == m_items.end() || !found->second.node || found->second.clientHandle != n.clientHandle)
            continue;
        const _monitItemMsg &item = found->second;
        size_t position = 0;
        if (item.isArrayElement) {
            if (!value.isArray())
                continue;
            if (item.indexCount == 1) {
                if (value.isMatrix() && value.dimensions().size() != 1)
                    continue;
                position = item.index[0];
            } else {
                if (!value.isMatrix() || value.dimensions().size() != size_t(item.indexCount))
                    continue;
                uint32_t dimensions[16];
                for (int i = 0; i < item.indexCount; ++i)
                    dimensions[i] = uint32_t(value.dimensions()[size_t(i)]);
                position = ChangeArray(item.index, dimensions, item.indexCount);
            }
            // The array may have become shorter than the item's index asks for; nothing is
            // delivered then.
            if (position >= value.length())
                continue;
        }
        // The record is used again for each notification, so it is cleared to keep a longer
        // earlier value from showing behind a shorter one.
        std::memset(&message, 0, sizeof message);
        std::memcpy(message.nodeId, item.node->nodeId, sizeof message.nodeId);
        message.dataType = int32_t(value.type());
        // A whole array delivers its first element.
        message.length = OpcUaValueCodec::storeElement(value, position, message.dataType, message.value,
                                                        int(sizeof message.value));
        message.isArrayElement = item.isArrayElement;
        std::memcpy(message.index, item.index, sizeof message.index);
        message.indexCount = item.indexCount;
        if (m_callback)
            m_callback->DataChangeCallBack(message);
    }
}

void CCallback::subscriptionStatusChanged(uint32_t clientSubscriptionHandle, uint32_t status)
{
    (void)clientSubscriptionHandle;
    (void)status;
}
