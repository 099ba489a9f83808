#include "BaseServer.h"

#include "PanelDebug.h"

BaseServer::~BaseServer()
{
    // Subclasses stop in their own destructor (serve() is theirs); this is
    // only the last guard against a thread object left running.
    if (m_thread && m_thread->isRunning())
        PANEL_WARNING << "server thread still running at destruction";
}

bool BaseServer::start()
{
    if (isStarted())
        return true;
    if (!prepare())
        return false;
    m_stopRequested.store(false, std::memory_order_release);
    m_thread.reset(QThread::create([this] { serve(); }));
    m_thread->start();
    return true;
}

void BaseServer::stop()
{
    if (!m_thread)
        return;
    m_stopRequested.store(true, std::memory_order_release);
    wake();
    if (!m_thread->wait(StopWaitMs)) {
        // Never delete a running thread: it would crash the process. The loop
        // polls with short time limits, so this means a stuck system call.
        PANEL_WARNING << "server thread did not end in" << StopWaitMs << "ms";
        (void)m_thread.release();
        return;
    }
    m_thread.reset();
    finish();
}

bool BaseServer::isStarted() const
{
    return m_thread && m_thread->isRunning();
}
