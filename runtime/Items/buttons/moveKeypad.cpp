#include "moveKeypad.h"

#include <QTimerEvent>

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
    stopRepeatTimer();
    m_repeatTimerId = startTimer(m_repeatInterval);
}

void moveKeypad::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    ButtonItem::mouseReleaseEvent(event);
    stopRepeatTimer();
}

void moveKeypad::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_repeatTimerId)
        emit clicked(m_direction);
    else
        ButtonItem::timerEvent(event);
}
