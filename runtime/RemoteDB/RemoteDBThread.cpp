/*
 * Runs the manager's event loop and tick, and passes read and write requests from other threads to
 * the manager through one locked list, emptied by a single queued call.
 */
#include "RemoteDBThread.h"

#include "RemoteDBManager.h"
#include "RemoteDBPacer.h"

#include <QTimer>

#include <memory>

RemoteDBThread::RemoteDBThread(RemoteDBManager *manager, QObject *parent)
    : QThread(parent)
    , m_manager(manager)
    , m_pacer(manager ? new RemoteDBPacer(&manager->rowMaker(), this) : nullptr)
{
}

void RemoteDBThread::writeTask(int id)
{
    // The row is made before the request is queued, so it exists by the time the manager handles
    // it; when make() refuses, no request goes out.
    if (m_manager && m_manager->rowMaker().make(id))
        queueRequest(id, true);
}

void RemoteDBThread::readTask(int id)
{
    queueRequest(id, false);
}

void RemoteDBThread::queueRequest(int id, bool write)
{
    if (!m_manager)
        return;
    bool wake = false;
    {
        const QMutexLocker lock(&m_requestsLock);
        wake = m_requests.empty();
        m_requests.emplace_back(id, write);
    }
    // One hand-over waits already when the list was not empty.
    if (wake)
        QMetaObject::invokeMethod(m_manager, [this] { takeRequests(); }, Qt::QueuedConnection);
}

void RemoteDBThread::takeRequests()
{
    std::vector<std::pair<int, bool>> requests;
    {
        const QMutexLocker lock(&m_requestsLock);
        // Emptying the list under the lock lets the next queueRequest() find it empty and queue a
        // new hand-over.
        requests.swap(m_requests);
    }
    m_manager->runRequests(requests);
}

void RemoteDBThread::run()
{
    if (!m_manager) {
        exec();
        return;
    }
    const auto timer = std::make_unique<QTimer>();
    connect(timer.get(), &QTimer::timeout, m_manager, &RemoteDBManager::slot_timeout, Qt::DirectConnection);
    timer->start(RemoteDBManager::kTickMs);
    m_pacer->start(priority());
    exec();
    m_pacer->quit();
    // The pacer has ended before the connection closes.
    m_pacer->wait();
    timer->stop();
    // The connection belongs to this thread: it goes with it.
    m_manager->closeDBConnection(false);
}
