/*
 * Holds the transfer waits in milliseconds as atomics, one per Wait value; an index out of range
 * reads as 0 and is not stored.
 */
#include "PlcWaits.h"

#include <atomic>

namespace {

constexpr int kDefaults[PlcWaits::Count] = { 100, 3000, 200, 100, 60000, 1000, 500, 100, 2000, 8000, 1000 };

// Read by the transfer's worker while a test may set them between runs.
std::atomic<int> g_waits[PlcWaits::Count] = { { 100 },  { 3000 }, { 200 },  { 100 },  { 60000 }, { 1000 },
                                               { 500 },  { 100 },  { 2000 }, { 8000 }, { 1000 } };

} // namespace

int PlcWaits::ms(Wait wait)
{
    return wait >= 0 && wait < Count ? g_waits[wait].load(std::memory_order_relaxed) : 0;
}

void PlcWaits::scaleForTest(int percent)
{
    // Scaling starts from the defaults, so calls do not add up: 50 percent twice leaves 3000 at
    // 1500.
    for (int i = 0; i < Count; ++i)
        g_waits[i].store(kDefaults[i] * percent / 100, std::memory_order_relaxed);
}

void PlcWaits::setForTest(Wait wait, int ms)
{
    if (wait >= 0 && wait < Count)
        g_waits[wait].store(ms, std::memory_order_relaxed);
}
