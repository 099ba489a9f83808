/*
 * Adds up the time between calls until input or a changed counter resets it.
 */
#include "IdleTimeCounter.h"

void IdleTimeCounter::update(const QDateTime &now, bool userOperation, quint16 activityCounter)
{
    if (userOperation || activityCounter != m_lastCounter) {
        m_seconds = 0;
        m_remainderMs = 0;
    } else if (m_previous.isValid() && now.isValid()) {
        const qint64 stepMs = m_previous.msecsTo(now);
        if (stepMs >= 0 && stepMs < MaxStepMs) {
            // Milliseconds are carried over: two steps of 1700 ms give 1 s and 700 ms, then 3 s
            // and 400 ms.
            m_seconds += quint64(stepMs / 1000);
            m_remainderMs += stepMs % 1000;
            m_seconds += quint64(m_remainderMs / 1000);
            m_remainderMs %= 1000;
        }
    }
    m_lastCounter = activityCounter;
    // Stored even after a rejected step, so counting resumes from the new clock time.
    m_previous = now;
}
