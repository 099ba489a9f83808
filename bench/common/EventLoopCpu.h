#ifndef BENCH_EVENTLOOPCPU_H
#define BENCH_EVENTLOOPCPU_H

#include "BenchFigures.h"

#include <QEventLoop>
#include <QTimer>

// Runs the event loop for `seconds`; the GUI thread's CPU in ms per second.
inline double runFor(int seconds)
{
    const double before = BenchFigures::threadCpuMs();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    return (BenchFigures::threadCpuMs() - before) / seconds;
}

#endif
