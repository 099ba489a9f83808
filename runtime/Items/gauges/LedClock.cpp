/*
 * Holds one clock pointer, null until first use; release waits before deleting because a running
 * QThread must not be destroyed.
 */
#include "LedClock.h"

#include "ClockThread.h"

namespace {

ClockThread *g_clock = nullptr;

} // namespace

ClockThread *LedClock::shared()
{
    if (!g_clock)
        g_clock = new ClockThread(IntervalMs);
    return g_clock;
}

void LedClock::release()
{
    if (!g_clock)
        return;
    g_clock->quit();
    g_clock->wait();
    delete g_clock;
    g_clock = nullptr;
}
