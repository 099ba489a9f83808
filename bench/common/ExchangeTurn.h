#ifndef EXCHANGETURN_H
#define EXCHANGETURN_H

#include <QElapsedTimer>
#include <QtGlobal>

#include <sys/resource.h>

#include <algorithm>
#include <vector>

// One turn of a request/answer benchmark: answered and failed exchanges,
// the wall time and the CPU time of the exchanging thread.
struct ExchangeTurn
{
    long frames = 0;
    long failures = 0;
    double seconds = 0;
    double cpuSeconds = 0;

    double rate() const { return seconds > 0 ? frames / seconds : 0; }

    // Sums the figures of pieces of one turn.
    ExchangeTurn &operator+=(const ExchangeTurn &piece)
    {
        frames += piece.frames;
        failures += piece.failures;
        seconds += piece.seconds;
        cpuSeconds += piece.cpuSeconds;
        return *this;
    }
    double cpuMicrosPerFrame() const { return frames > 0 ? cpuSeconds * 1e6 / frames : 0; }

    static double threadCpuSeconds()
    {
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
            + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }

    // Runs exchange() until the time is up, counting answered frames.
    template <typename Exchange>
    static ExchangeTurn runFor(double seconds, Exchange exchange)
    {
        ExchangeTurn turn;
        QElapsedTimer timer;
        const double cpu0 = threadCpuSeconds();
        timer.start();
        const qint64 limit = qint64(seconds * 1e9);
        while (timer.nsecsElapsed() < limit) {
            if (exchange())
                ++turn.frames;
            else
                ++turn.failures;
        }
        turn.seconds = double(timer.nsecsElapsed()) / 1e9;
        turn.cpuSeconds = threadCpuSeconds() - cpu0;
        return turn;
    }

    static double median(std::vector<double> values)
    {
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        return n == 0 ? 0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
    }
};

#endif
