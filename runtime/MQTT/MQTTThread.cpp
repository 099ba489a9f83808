/*
 * Carries publish requests from other threads to the manager and runs the client's event loop.
 * Requests gather in a list under a mutex, and a queued takeRequests() replays them in order in
 * the manager's own thread.
 */
#include "MQTTThread.h"

#include "MQTTManager.h"

#include <QTimer>

#include <memory>

MQTTThread::MQTTThread(MQTTManager *manager, QObject *parent)
    : QThread(parent)
    , m_manager(manager)
{
}

void MQTTThread::publish(int id, bool isPublisherAlltags)
{
    queueRequest({ true, id, isPublisherAlltags ? 1 : 0 });
}

void MQTTThread::addPublisherTag(int publisherId, int publishTagId)
{
    // Queued like publish(): a script thread must not touch the manager's groups.
    queueRequest({ false, publisherId, publishTagId });
}

void MQTTThread::queueRequest(const Request &request)
{
    if (!m_manager)
        return;
    bool wake = false;
    {
        const QMutexLocker lock(&m_requestsLock);
        wake = m_requests.empty();
        m_requests.push_back(request);
    }
    // One hand-over waits already when the list was not empty.
    if (wake)
        QMetaObject::invokeMethod(m_manager, [this] { takeRequests(); }, Qt::QueuedConnection);
}

void MQTTThread::takeRequests()
{
    std::vector<Request> requests;
    {
        const QMutexLocker lock(&m_requestsLock);
        // The swap empties the list, so a request arriving during the replay posts a new
        // hand-over. The slots run without the lock and may queue requests themselves.
        requests.swap(m_requests);
    }
    for (const Request &request : requests) {
        if (request.publish)
            m_manager->slot_publish(request.group, request.argument != 0);
        else
            m_manager->slot_addPublisherTag(request.group, request.argument);
    }
}

void MQTTThread::run()
{
    if (!m_manager) {
        exec();
        return;
    }
    m_manager->initClient();
    // Created inside run() so that it belongs to this thread; with the direct connection
    // slot_timeout() runs here too, between initClient() and releaseClient().
    const auto timer = std::make_unique<QTimer>();
    connect(timer.get(), &QTimer::timeout, m_manager, &MQTTManager::slot_timeout, Qt::DirectConnection);
    timer->start(MQTTManager::kTickMs);
    exec();
    timer->stop();
    m_manager->releaseClient();
}
