#ifndef BASESERVER_H
#define BASESERVER_H

#include "PanelTransferGlobal.h"

#include <QtCore/QThread>

#include <atomic>
#include <memory>

// A server that runs its loop in a thread of its own. The loop polls with
// short time limits and ends soon after stop() asks it to.
class PANELTRANSFER_EXPORT BaseServer
{
public:
    static constexpr int StopWaitMs = 5000;

    BaseServer() = default;
    virtual ~BaseServer();
    BaseServer(const BaseServer &) = delete;
    BaseServer &operator=(const BaseServer &) = delete;

    // Prepares the server (opens its driver) and starts the thread.
    bool start();
    // Asks the loop to end and waits for it at most `waitMs`. False (logged)
    // when it still runs then: the thread stays this server's (isStarted()
    // stays true, no second loop is started), and the owner must keep the
    // server and what its loop uses alive.
    bool stop(int waitMs = StopWaitMs);
    bool isStarted() const;

protected:
    bool stopRequested() const { return m_stopRequested.load(std::memory_order_acquire); }
    // Before the thread starts: false refuses the start.
    virtual bool prepare() = 0;
    // The loop; returns when stopRequested().
    virtual void serve() = 0;
    // After the thread ended.
    virtual void finish() = 0;
    // Called from stop() on the stopping thread, before the wait: may wake a
    // blocked loop (never closes what the loop uses).
    virtual void wake() {}

private:
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_stopRequested{ false };
};

#endif
