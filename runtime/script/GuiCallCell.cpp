#include "GuiCallCell.h"

#include <QDeadlineTimer>

namespace {

constexpr quint32 kTicketMask = 0x3fffffffu;
// The wait looks at the stop flag this often.
constexpr int kSliceMs = 20;

} // namespace

quint32 GuiCallCell::post()
{
    m_ticket = (m_ticket + 1) & kTicketMask;
    // Publishes the inputs the caller wrote.
    m_state.store(state(m_ticket, Posted), std::memory_order_release);
    return m_ticket;
}

GuiCallCell::Outcome GuiCallCell::wait(const std::atomic<bool> &stop, int ms)
{
    const QDeadlineTimer deadline(qMax(ms, 0));
    while (!m_done.tryAcquire(1, kSliceMs)) {
        if (!stop.load() && !deadline.hasExpired())
            continue;
        quint32 seen = state(m_ticket, Posted);
        if (m_state.compare_exchange_strong(seen, state(m_ticket, Idle), std::memory_order_acq_rel))
            return Outcome::NotRun;
        if ((seen & Done) == Running)
            return Outcome::LeftRunning;
        // Done just now: its wake is on the way.
        m_done.acquire();
        break;
    }
    // Takes over the outputs the GUI thread wrote.
    m_state.load(std::memory_order_acquire);
    return Outcome::Ran;
}

void GuiCallCell::serve(quint32 ticket)
{
    quint32 posted = state(ticket, Posted);
    if (!m_state.compare_exchange_strong(posted, state(ticket, Running), std::memory_order_acq_rel))
        return;
    run();
    m_state.store(state(ticket, Done), std::memory_order_release);
    m_done.release();
}
