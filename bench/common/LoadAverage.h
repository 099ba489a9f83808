#ifndef BENCH_LOADAVERAGE_H
#define BENCH_LOADAVERAGE_H

#include <cstdio>
#include <cstdlib>
#include <thread>

// The one-minute load average now, for a figure printed with it (-1 when
// unknown).
inline double loadAverageNow()
{
    double load[1] = {};
    return getloadavg(load, 1) > 0 ? load[0] : -1.0;
}

// Printed beside every bench's figures: on a shared machine they mean little
// without the load they were measured under.
inline void printLoadAverage()
{
    double load[3] = {};
    if (getloadavg(load, 3) > 0)
        std::printf("machine load average during the run: %.1f (1 min), %.1f (5 min), %.1f (15 min) on %u processors\n",
                    load[0], load[1], load[2], std::thread::hardware_concurrency());
}

#endif
