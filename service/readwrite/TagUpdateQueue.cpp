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
    // A handler's slot may open a modal box or run processEvents(): the
    // queued wake-up then calls in here again. That nested call leaves the
    // work to this loop, which takes batches until the queue is empty, so no
    // wake-up is lost and the flag is cleared with every batch taken.
    if (m_inDrain)
        return 0;
    m_inDrain = true;
    int handled = 0;
    for (;;) {
        {
            QMutexLocker lock(&m_lock);
            m_wakePosted = false;
            if (m_pending.empty())
                break;
            m_draining.swap(m_pending);
        }
        for (const DeviceResult &result : m_draining) {
            if (m_handler)
                m_handler(result);
        }
        handled += int(m_draining.size());
        m_draining.clear();   // keeps its capacity
    }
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
