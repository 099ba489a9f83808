#ifndef SUPERVISORLONGPRESS_H
#define SUPERVISORLONGPRESS_H

#include "TestTimeScale.h"

#include <QPoint>
#include <QString>
#include <QStringList>

// The xdotool arguments of the operator's long press at `at` into the
// supervisor's settings during its start-up window, as one xdotool run (a
// busy machine delays each start of one). The supervisor wants 2 s of press
// as it sees it; its press arrives late when its programs run slowed, so the
// hold grows with the run's time scale, yet ends inside the window's 10 s
// extension for a press still held at its end.
inline QStringList supervisorLongPress(const QPoint &at)
{
    const int holdMs = qMin(scaledMs(2000) + 600, 9000);
    return { QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
             QStringLiteral("mousedown"), QStringLiteral("1"),
             QStringLiteral("sleep"), QString::number(holdMs / 1000.0, 'f', 1),
             QStringLiteral("mouseup"), QStringLiteral("1") };
}

#endif
