#include "TagUpdateQueue.h"

#include <QMetaObject>
#include <QMutexLocker>

#include <utility>

namespace {
constexpr int InitialCapacity = 1024;
}

TagUpdateQueue::TagUpdateQueue(Handler handler, QObject *parent)
    : QObject(parent)
    , m_handler(std::move(handler))
{
    m_pending.reserve(InitialCapacity);
    m_draining.reserve(InitialCapacity);
}

TagUpdateQueue::~TagUpdateQueue() = default;

void TagUpdateQueue::post(const DeviceResult &result)
{
    bool wake = false;
    {
        QMutexLocker lock(&m_lock);
        m_pending.push_back(result);
        wake = !m_wakePosted;
        m_wakePosted = true;
    }
    if (wake)
        QMetaObject::invokeMethod(this, "drainQueued", Qt::QueuedConnection);
}

int TagUpdateQueue::drain()
{
    if (m_inDrain)
        return 0;
    m_inDrain = true;
    {
        QMutexLocker lock(&m_lock);
        m_draining.swap(m_pending);
        m_wakePosted = false;
    }
    for (const DeviceResult &result : m_draining) {
        if (m_handler)
            m_handler(result);
    }
    const int handled = int(m_draining.size());
    m_draining.clear();   // keeps its capacity
    m_inDrain = false;
    return handled;
}

int TagUpdateQueue::pendingCount() const
{
    QMutexLocker lock(&m_lock);
    return int(m_pending.size());
}

void TagUpdateQueue::drainQueued()
{
    drain();
}
