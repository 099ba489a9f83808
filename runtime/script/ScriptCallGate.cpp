#include "ScriptCallGate.h"

#include <QDeadlineTimer>

bool ScriptCallGate::enter()
{
    const QMutexLocker guard(&m_lock);
    if (m_closed)
        return false;
    ++m_inFlight;
    return true;
}

void ScriptCallGate::leave()
{
    const QMutexLocker guard(&m_lock);
    // Woken only for a drain waiting: scripts pass the gate thousands of
    // times a second.
    if (--m_inFlight == 0 && m_draining > 0)
        m_left.wakeAll();
}

void ScriptCallGate::close()
{
    const QMutexLocker guard(&m_lock);
    m_closed = true;
}

bool ScriptCallGate::isClosed() const
{
    const QMutexLocker guard(&m_lock);
    return m_closed;
}

bool ScriptCallGate::drain(int ms)
{
    const QDeadlineTimer deadline(qMax(ms, 0));
    const QMutexLocker guard(&m_lock);
    ++m_draining;
    while (m_inFlight > 0 && m_left.wait(&m_lock, deadline)) {
    }
    --m_draining;
    return m_inFlight == 0;
}
