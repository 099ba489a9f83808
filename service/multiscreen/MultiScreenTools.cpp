/*
 * Runs the exchange server on a thread of its own and controls its life. startThread() creates the
 * server and raises the run flag, then run() opens the server and loops in serve() until the flag
 * is cleared. Port, allow list and bind address are read in prepareServer(), so a change counts
 * from the next start. The heartbeat timer only leaves a mark that the loop picks up. The server
 * may be deleted only after the loop has ended, which is why shutdown() waits first.
 */
#include "MultiScreenTools.h"

#include "NetExchangeServerDriver.h"
#include "PanelDebug.h"
#include "ThreadDisposal.h"
#include "PhysicalDevice.h"
#include "CommConnection.h"
#include "CommRegistry.h"
#include "RuntimeUDManager.h"
#include "RuntimeUDRegistry.h"
#include "UnifiedDevices.h"

#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>
#include <QtCore/QTimer>

#include <sys/epoll.h>
#include <unistd.h>

#include <array>

namespace {

constexpr int EpollSizeHint = 256;

// A function-local static is built at its first use, so the lock is ready however early instance()
// is called.
QMutex &instanceLock()
{
    static QMutex lock;
    return lock;
}

MultiScreenTools *s_instance = nullptr;

} // namespace

MultiScreenTools *MultiScreenTools::instance()
{
    QMutexLocker locker(&instanceLock());
    if (!s_instance)
        s_instance = new MultiScreenTools;
    return s_instance;
}

MultiScreenTools *MultiScreenTools::existing()
{
    QMutexLocker locker(&instanceLock());
    return s_instance;
}

bool MultiScreenTools::destroy(QDeadlineTimer deadline)
{
    MultiScreenTools *tools = nullptr;
    {
        QMutexLocker locker(&instanceLock());
        tools = s_instance;
        // The pointer is cleared under the lock but the wait happens outside it, so other callers
        // are not held up and existing() gives null from here on.
        s_instance = nullptr;
    }
    if (!tools)
        return true;
    // When the loop outlives the deadline, shutdown() is skipped: it would wait a second time for
    // the same loop.
    if (tools->stopThread(deadline))
        tools->shutdown();
    return ThreadDisposal::dispose(tools);
}

void MultiScreenTools::requestStop()
{
    QMutexLocker locker(&instanceLock());
    if (s_instance)
        s_instance->m_runFlag.store(false);
}

MultiScreenTools::MultiScreenTools() : m_heartbeatTimer(new QTimer(this))
{
    // The object is the process's until destroy(): a finished loop does not delete it.
    m_heartbeatTimer->setSingleShot(true);
    connect(m_heartbeatTimer, &QTimer::timeout, this, &MultiScreenTools::slot_heartbeatHandle);
    m_heartbeatTimer->start(m_heartbeatMs);
}

MultiScreenTools::~MultiScreenTools()
{
    // destroy() deletes the object only once the loop has ended.
    shutdown();
    if (isRunning())
        ThreadDisposal::waitForEnd(this, StopWaitMs);
}

void MultiScreenTools::configure(int mode, int port)
{
    m_mode = mode;
    m_port = port;
}

void MultiScreenTools::setAllowList(const SlaveAllowList &list)
{
    QMutexLocker locker(&m_allowLock);
    m_allowList = list;
}

SlaveAllowList MultiScreenTools::allowList() const
{
    QMutexLocker locker(&m_allowLock);
    return m_allowList;
}

void MultiScreenTools::startThread()
{
    // After a stop that did not wait, the thread runs on until it next tests the flag; a start in
    // that window does nothing.
    if (isRunning() || m_runFlag.load())
        return;
    if (!m_server) {
        m_server = std::make_unique<NetExchangeServerDriver>();
        // Hands over the registry that an earlier pushMasterFlag() remembered while there was no
        // server.
        m_server->setRegistry(m_registry.load());
    }
    m_runFlag.store(true);
    start(QThread::InheritPriority);
}

void MultiScreenTools::stopThread(bool waitForIt)
{
    if (waitForIt)
        stopThread(QDeadlineTimer(StopWaitMs));
    else
        m_runFlag.store(false);
}

bool MultiScreenTools::stopThread(QDeadlineTimer deadline)
{
    // The cleared flag is what ends serve(). An idle loop sees it within LoopWaitMs, 500 ms; one
    // in the middle of an exchange sees it after that.
    m_runFlag.store(false);
    quit();
    if (wait(deadline))
        return true;
    PANEL_WARNING << "multi-screen loop did not stop in time";
    return false;
}

void MultiScreenTools::shutdown()
{
    if (!stopThread(QDeadlineTimer(StopWaitMs)))
        return;   // the loop still uses the server: it must not go under it
    if (!m_server)
        return;
    m_server->close();
    m_server.reset();
}

quint16 MultiScreenTools::listeningPort() const
{
    return m_server ? m_server->listeningPort() : 0;
}

void MultiScreenTools::setHeartbeatPeriod(int ms)
{
    // Zero or a negative period means the default; the countdown starts again from now.
    m_heartbeatMs = ms > 0 ? ms : DefaultHeartbeatMs;
    m_heartbeatTimer->start(m_heartbeatMs);
}

void MultiScreenTools::slot_heartbeatHandle()
{
    if (m_heartbeatTimer->isActive())
        m_heartbeatTimer->stop();
    // Clients are not touched here, because the client list belongs to the loop's thread.
    if (m_server)
        m_server->raiseHeartbeatCheck();
    m_heartbeatTimer->start(m_heartbeatMs);
}

CommRegistry *MultiScreenTools::deviceRegistry()
{
    // The device manager either holds a registry or is one itself; null when neither holds.
    UD::UnifiedDevices *manager = UD::UnifiedDevices::ud();
    if (auto *runtime = dynamic_cast<RuntimeUDManager *>(manager))
        return runtime->registry();
    return dynamic_cast<CommRegistry *>(manager);
}

void MultiScreenTools::pushMasterFlag(int value)
{
    pushMasterFlag(value, deviceRegistry());
}

void MultiScreenTools::pushMasterFlag(int value, CommRegistry *registry)
{
    if (!registry)
        return;
    const QVector<CommConnection *> connections = registry->connections();
    for (CommConnection *connection : connections) {
        if (UDRuntime::PhysicalDevice *link = connection ? connection->transport() : nullptr)
            link->setProperty("multiscreen_master", value);
    }
    // The connections are complete now: the exchange may look them up.
    m_registry.store(registry);
    if (m_server)
        m_server->setRegistry(registry);
}

void MultiScreenTools::run()
{
    if (m_mode != ExchangeServer || !m_server)
        return;
    prepareServer();
    serve();
}

void MultiScreenTools::prepareServer()
{
    m_server->close();
    // This call puts the bind address back to 0, so setBindAddress() has to come after it, and
    // both before open().
    m_server->configure(m_port, RequestedClients, -1, -1);
    m_server->setAllowList(allowList());
    m_server->setBindAddress(bindAddress());
    if (!m_server->open())
        PANEL_WARNING << "multi-screen exchange server: open failed on port" << m_port << "code"
                      << m_server->lastOpenError();
}

void MultiScreenTools::serve()
{
    const int epoll = ::epoll_create(EpollSizeHint);
    if (epoll < 0) {
        PANEL_WARNING << "multi-screen exchange server: no epoll set";
        return;
    }
    // After a failed open no socket is watched, and the waits below simply time out until the flag
    // is cleared.
    if (m_server->isOpen()) {
        epoll_event event = {};
        event.events = EPOLLIN;
        event.data.fd = m_server->listeningSocket();
        ::epoll_ctl(epoll, EPOLL_CTL_ADD, event.data.fd, &event);
    }
    std::array<epoll_event, MaxEvents> events = {};
    std::array<char, BufferSize> buffer = {};
    while (m_runFlag.load()) {
        const int count = ::epoll_wait(epoll, events.data(), MaxEvents, LoopWaitMs);
        // Called after a timeout or a failed wait too, with count 0, so that a heartbeat mark is
        // handled even when no socket has anything to say.
        m_server->handleEvents(epoll, events.data(), count > 0 ? count : 0, buffer.data(), BufferSize);
    }
    ::close(epoll);
}
