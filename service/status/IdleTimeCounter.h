#ifndef IDLETIMECOUNTER_H
#define IDLETIMECOUNTER_H

#include <QtCore/QDateTime>
#include <QtCore/QtGlobal>

// Seconds without user operation. Advanced once a second from the wall
// clock; a step of the clock (backwards, or 5 s and more between two calls)
// adds nothing, so setting the clock never fakes or loses a long idle time.
class IdleTimeCounter
{
public:
    static constexpr qint64 MaxStepMs = 5000; // exclusive: 0 to 4 whole seconds count

    // `userOperation`: the service saw input; `activityCounter`: the
    // supervisor's counter (a change is user activity on its panel).
    void update(const QDateTime &now, bool userOperation, quint16 activityCounter);
    quint64 idleSeconds() const { return m_seconds; }

private:
    quint64 m_seconds = 0;
    qint64 m_remainderMs = 0;
    quint16 m_lastCounter = 0;
    QDateTime m_previous;
};

#endif
