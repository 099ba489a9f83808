/*
 * Emits the key's direction at the press and then from a repeating timer until the release, using
 * a second clock to tell a punctual repeat from a late one.
 */
#include "moveKeypad.h"

#include <QTimerEvent>

namespace {

// How late a repeat may come and still count as the key being held.
constexpr qint64 kRepeatSlackMs = 50;

} // namespace

moveKeypad::moveKeypad(int width, int height, QGraphicsItem *parent)
    : ButtonItem(width, height, parent)
{
}

moveKeypad::moveKeypad(MoveDirection direction, QGraphicsItem *parent)
    : ButtonItem(parent)
    , m_direction(direction)
{
}

void moveKeypad::stopRepeatTimer()
{
    if (m_repeatTimerId != 0)
        killTimer(m_repeatTimerId);
    m_repeatTimerId = 0;
}

void moveKeypad::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    ButtonItem::mousePressEvent(event);
    emit clicked(m_direction);
    // A press that follows another without a release would otherwise leave the earlier timer
    // running with its id lost.
    stopRepeatTimer();
    m_repeatTimerId = startTimer(m_repeatInterval);
    m_sinceBeat.start();
}

void moveKeypad::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    ButtonItem::mouseReleaseEvent(event);
    stopRepeatTimer();
}

void moveKeypad::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_repeatTimerId) {
        ButtonItem::timerEvent(event);
        return;
    }
    // With the 200 ms interval, a beat 230 ms after the last one counts and one after 400 ms does
    // not. The clock restarts either way, so one late beat does not silence the next.
    const bool onTime = m_sinceBeat.elapsed() <= m_repeatInterval + kRepeatSlackMs;
    m_sinceBeat.start();
    if (onTime)
        emit clicked(m_direction);
}
