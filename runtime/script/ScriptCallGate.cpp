#include "ScriptCallGate.h"

#include <QDeadlineTimer>

bool ScriptCallGate::enter()
{
    unsigned state = m_state.load();
    do {
        if (state & kClosed)
            return false;
    } while (!m_state.compare_exchange_weak(state, state + 1));
    return true;
}

void ScriptCallGate::leave()
{
    // The count and the drain's mark are both sequentially consistent: of a
    // last call leaving and a drain beginning, at least one sees the other.
    const unsigned left = m_state.fetch_sub(1) - 1;
    if ((left & ~kClosed) == 0 && m_draining.load() > 0) {
        // Under the lock: a drain between its look at the count and its wait
        // holds it, so the wake cannot come in between.
        const QMutexLocker guard(&m_lock);
        m_left.wakeAll();
    }
}

void ScriptCallGate::close()
{
    m_state.fetch_or(kClosed);
}

bool ScriptCallGate::isClosed() const
{
    return m_state.load() & kClosed;
}

bool ScriptCallGate::drain(int ms)
{
    const QDeadlineTimer deadline(qMax(ms, 0));
    const QMutexLocker guard(&m_lock);
    m_draining.fetch_add(1);
    while ((m_state.load() & ~kClosed) > 0 && m_left.wait(&m_lock, deadline)) {
    }
    m_draining.fetch_sub(1);
    return (m_state.load() & ~kClosed) == 0;
}
