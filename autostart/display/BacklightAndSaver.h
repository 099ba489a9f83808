#ifndef BACKLIGHTANDSAVER_H
#define BACKLIGHTANDSAVER_H

#include "JobTimer.h"

#include <QObject>
#include <QPoint>
#include <QTimer>

// The panel's idle handling. Every input the supervisor sees (its own
// windows and the clients' surfaces) starts the idle time anew; when it
// runs out the saver shows and the backlight goes off, in the order the two
// times give. The input that wakes the panel is swallowed whole (a press
// with its moves and release): it reaches no window and no client.
//
// The backlight is switched by writing "1" or "0" to the board's files.
class BacklightAndSaver : public QObject
{
    Q_OBJECT

public:
    explicit BacklightAndSaver(QObject *parent = nullptr);
    ~BacklightAndSaver() override;

    // Minutes; 0 switches a step off, both 0 the idle handling.
    void setSaverTimes(int saverMinutes, int backlightMinutes);
    int saverMinutes() const { return m_saverMinutes; }
    int backlightMinutes() const { return m_backlightMinutes; }
    // The runtime's "deleteSaver", and after a runtime restart.
    void wakeUp();
    // Before a project update: the curves' window goes (made anew when needed).
    void deleteSaverView();
    // The idle time ran out: the first step, the second one timed.
    bool save();
    // Input while asleep: everything back on.
    void restore();
    bool isAsleep() const { return m_asleep; }
    void setBacklightOn(bool on);
    const JobTimer &jobTimer() const { return m_jobTimer; }

    // Tests shorten the minute; 60000 on a panel (PANEL_SAVER_MINUTE_MS
    // shortens it for a whole supervisor).
    static void setMinuteMs(int ms);
    static int minuteMs();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restartIdle();
    int idleMinutes() const;

    JobTimer m_jobTimer;
    int m_saverMinutes = 0;
    int m_backlightMinutes = 0;
    QTimer m_idle;
    bool m_asleep = false;
    // The rest of the waking tap: its press, moves and release, or the
    // press still to come after the move that woke the panel.
    enum class Swallow { None, Press, PressAtWake };
    Swallow m_swallowing = Swallow::None;
    QPoint m_wakePosition;
};

#endif
