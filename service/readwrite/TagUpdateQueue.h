#ifndef TAGUPDATEQUEUE_H
#define TAGUPDATEQUEUE_H

#include "DeviceResult.h"

#include <QMutex>
#include <QObject>

#include <functional>
#include <vector>

// Carries device results from the polling threads to the thread this object
// lives on, in order. A producer only appends under a short lock; one queued
// wake-up is posted per batch, and the two buffers are swapped and reused, so
// a steady flow of results allocates nothing.
class TagUpdateQueue : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(const DeviceResult &result)>;

    explicit TagUpdateQueue(Handler handler, QObject *parent = nullptr);
    ~TagUpdateQueue() override;

    // Any thread.
    void post(const DeviceResult &result);
    // Owner thread: hands every queued result to the handler, also those
    // posted while it runs; returns how many. A call from inside the handler
    // (a nested event loop) returns 0 at once: the running call takes them.
    int drain();
    int pendingCount() const;

private:
    Q_INVOKABLE void drainQueued();

    const Handler m_handler;
    mutable QMutex m_lock;
    std::vector<DeviceResult> m_pending;    // guarded by m_lock
    bool m_wakePosted = false;          // guarded by m_lock
    std::vector<DeviceResult> m_draining;   // owner thread only
    bool m_inDrain = false;             // owner thread only
};

#endif
