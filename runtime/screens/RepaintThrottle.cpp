/*
 * Merges repaint requests into at most one update per timer period, except for input feedback.
 * While the timer runs, request() adds to m_pending and frameEnded() paints it; an empty frame
 * stops the timer.
 */
#include "RepaintThrottle.h"

#include <QWidget>

RepaintThrottle::RepaintThrottle(QWidget *target, int periodMs, QObject *parent)
    : QObject(parent)
    , m_target(target)
{
    m_frame.setInterval(periodMs);
    m_frame.setTimerType(Qt::PreciseTimer);
    connect(&m_frame, &QTimer::timeout, this, &RepaintThrottle::frameEnded);
}

void RepaintThrottle::request(const QRegion &region)
{
    if (region.isEmpty() || !m_target)
        return;
    if (m_frame.isActive() && !isFeedback()) {
        m_pending += region;
        return;
    }
    m_target->update(region + m_pending);
    m_pending = QRegion();
    // Starting a running timer restarts its period, so feedback within a frame begins a new full
    // frame.
    m_frame.start();
}

void RepaintThrottle::discard()
{
    m_pending = QRegion();
}

void RepaintThrottle::frameEnded()
{
    if (m_pending.isEmpty() || !m_target) {
        m_frame.stop();
        return;
    }
    m_target->update(m_pending);
    m_pending = QRegion();
}
