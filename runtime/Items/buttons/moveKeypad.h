#ifndef MOVEKEYPAD_H
#define MOVEKEYPAD_H

#include "ButtonItem.h"

#include <QElapsedTimer>

// A direction key of composite items: reports its direction at the press
// and again every 200 ms while held. A repeat that the event loop delivers
// late is skipped: on a busy panel the release of a short tap may be queued
// behind it, and a tap must move by one step only.
class moveKeypad : public ButtonItem
{
    Q_OBJECT

public:
    enum MoveDirection { Up = 0, Down = 1, Left = 2, Right = 3 };
    Q_ENUM(MoveDirection)

    moveKeypad(int width, int height, QGraphicsItem *parent = nullptr);
    explicit moveKeypad(MoveDirection direction, QGraphicsItem *parent = nullptr);

    MoveDirection direction() const { return m_direction; }
    void stopRepeatTimer();

signals:
    void clicked(moveKeypad::MoveDirection direction);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    MoveDirection m_direction = Left;
    int m_repeatInterval = 200;
    int m_repeatTimerId = 0;
    QElapsedTimer m_sinceBeat;   // since the press or the last repeat's due time
};

#endif
