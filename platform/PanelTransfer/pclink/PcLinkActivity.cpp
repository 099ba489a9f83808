/*
 * Measures a session's idle time on the steady clock, which changes of the wall clock don't touch.
 */
#include "PcLinkActivity.h"

#include <chrono>

PcLinkActivity::PcLinkActivity() : m_opened(nowMs()), m_lastRequest(m_opened) {}

qint64 PcLinkActivity::nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void PcLinkActivity::requestCame()
{
    m_busy.store(true);
    m_lastRequest.store(nowMs());
}

void PcLinkActivity::requestDone(bool loggedOn)
{
    m_loggedOn.store(loggedOn);
    m_lastRequest.store(nowMs());
    // Cleared last, so that idleMs() then finds the new log-on state and time.
    m_busy.store(false);
}

qint64 PcLinkActivity::idleMs() const
{
    if (m_busy.load())
        return -1;
    return nowMs() - (m_loggedOn.load() ? m_lastRequest.load() : m_opened);
}
