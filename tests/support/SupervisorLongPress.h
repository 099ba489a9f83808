#ifndef SUPERVISORLONGPRESS_H
#define SUPERVISORLONGPRESS_H

#include "TestTimeScale.h"

#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>

// The operator's long press at `at` into the supervisor's settings during
// its start-up window, given by a shell started before the window opens: it
// watches the supervisor's log (from byte `logOffset` on) and presses as soon
// as the log tells the window is open and the supervisor's window is on the
// display (mapped: a press before lands on no window). A press given after
// the test itself saw the line comes late by the test's polling and its start
// of a process, which a slowed (instrumented) test makes longer than the 4 s
// window.
// The supervisor wants 2 s of press as it sees it; the hold grows with the
// run's time scale, yet ends inside the window's 10 s extension for a press
// still held at its end. The shell gives up after `limitMs` (exit code 1).
inline void startSupervisorLongPress(QProcess *gesture, const QString &logFile, qint64 logOffset, const QPoint &at,
                                     int limitMs)
{
    const int holdMs = qMin(scaledMs(2000) + 600, 9000);
    const QString script = QStringLiteral(
        "log=$1; from=$2; tries=$3; shift 3\n"
        "until tail -c +\"$from\" \"$log\" 2>/dev/null | grep -qF 'long-press check open'; do\n"
        "  tries=$((tries - 1)); [ \"$tries\" -gt 0 ] || exit 1; sleep 0.05\n"
        "done\n"
        "xdotool search --sync --onlyvisible --name '^PanelAutoStart$' >/dev/null || exit 1\n"
        "exec xdotool \"$@\"\n");
    gesture->setProcessChannelMode(QProcess::ForwardedChannels);
    gesture->start(QStringLiteral("/bin/sh"),
                   { QStringLiteral("-c"), script, QStringLiteral("sh"), logFile, QString::number(logOffset + 1),
                     QString::number(qMax(1, limitMs / 50)), QStringLiteral("mousemove"), QString::number(at.x()),
                     QString::number(at.y()), QStringLiteral("mousedown"), QStringLiteral("1"),
                     QStringLiteral("sleep"), QString::number(holdMs / 1000.0, 'f', 1), QStringLiteral("mouseup"),
                     QStringLiteral("1") });
}

#endif
