#include "BaseServer.h"

#include "PanelDebug.h"

#include <QtCore/QDeadlineTimer>

BaseServer::~BaseServer()
{
    // Subclasses stop in their own destructor (serve() is theirs), and an
    // owner keeps a server whose loop did not stop. A thread object still
    // running here cannot be deleted (Qt would abort the process).
    if (m_thread && m_thread->isRunning()) {
        PANEL_WARNING << "server thread still running at destruction: left to the process";
        (void)m_thread.release();
    }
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

bool BaseServer::stop(int waitMs)
{
    if (!m_thread)
        return true;
    m_stopRequested.store(true, std::memory_order_release);
    wake();
    if (!m_thread->wait(QDeadlineTimer(waitMs))) {
        // The loop polls with short time limits, so this means a stuck system
        // call. The thread stays ours: a later stop() waits for it again, and
        // neither a second loop nor finish() runs beside it.
        PANEL_WARNING << "server thread did not end in" << waitMs << "ms";
        return false;
    }
    m_thread.reset();
    finish();
    return true;
}

bool BaseServer::isStarted() const
{
    return m_thread && m_thread->isRunning();
}
