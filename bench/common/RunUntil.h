#ifndef BENCH_RUNUNTIL_H
#define BENCH_RUNUNTIL_H

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

// Runs the event loop in slices of at most `sliceMs` until `done` holds or
// `limitMs` have passed; whether `done` holds. The slice bounds how late a
// turn sees what it waits for.
inline bool runUntil(const std::function<bool()> &done, qint64 limitMs, int sliceMs = 5)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, sliceMs);
    return done();
}

#endif
