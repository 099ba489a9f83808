#ifndef LEDCLOCK_H
#define LEDCLOCK_H

class ClockThread;

// The one 50 ms clock of every LED ring. It is made for the first ring and
// lives until the host releases it (the main window, at its end), so that
// no ring's death takes it from the others.
class LedClock
{
public:
    static constexpr int IntervalMs = 50;

    // The clock, made (not started) on the first call.
    static ClockThread *shared();
    // Quits, waits for and deletes the clock; rings made later get a new one.
    static void release();
};

#endif
