#ifndef BENCH_BARELOOPSERIES_H
#define BENCH_BARELOOPSERIES_H

#include "BareSerialLoop.h"
#include "LoadAverage.h"
#include "TurnSeries.h"

#include <algorithm>
#include <cstdio>

// A panel's serial road beside the bare loop on the same double, turn by
// turn, each printed with the load; then the medians and the goal line:
// frames/s at least `goalRate` times the bare loop's, CPU per frame at most
// `goalCpu` times its. A turn is taken in slices of 50 ms that alternate
// (panel-bare, bare-panel, ...), so that both roads meet the same mix of the
// machine's load, which on a shared machine changes within a second.
class BareLoopSeries
{
public:
    BareLoopSeries(double goalRate, double goalCpu) : m_goalRate(goalRate), m_goalCpu(goalCpu) {}

    template <typename Road, typename Check>
    void run(Road &panel, BareSerialLoop &bare, Check isAnswer, double seconds, int turns)
    {
        constexpr double Slice = 0.05;
        const int slices = std::max(1, int(seconds / Slice + 0.5));
        for (int i = 0; i < turns; ++i) {
            ExchangeTurn panelTurn;
            ExchangeTurn bareTurn;
            bare.settle();
            for (int s = 0; s < slices; ++s) {
                const bool panelFirst = (s + i) % 2 == 0;
                for (int k = 0; k < 2; ++k) {
                    const bool panelNow = (k == 0) == panelFirst;
                    const ExchangeTurn piece = panelNow ? panel.run(seconds / slices)
                                                        : bare.run(seconds / slices, isAnswer);
                    (panelNow ? panelTurn : bareTurn) += piece;
                    // No request of the other road may meet a late answer.
                    if (piece.failures > 0)
                        bare.settle();
                }
            }
            m_series.add(panelTurn, bareTurn);
            printTurn(i);
        }
    }

    // The medians and the goal line; true when the goal is met.
    bool printMedians() const
    {
        const double rate = m_series.rateRatio();
        const double cpu = m_series.cpuRatio();
        std::printf("%-34s %7.0f frames/s %7.1f us CPU/frame\n", "panel road (median)", m_series.panelRate(),
                    m_series.panelCpu());
        std::printf("%-34s %7.0f frames/s %7.1f us CPU/frame\n", "bare loop (median)", m_series.referenceRate(),
                    m_series.referenceCpu());
        std::printf("%-34s %7.3f   goal >= %.2f\n", "frames/s ratio to the bare loop", rate, m_goalRate);
        std::printf("%-34s %7.3f   goal <= %.2f\n", "CPU/frame ratio to the bare loop", cpu, m_goalCpu);
        const bool met = rate >= m_goalRate && cpu <= m_goalCpu;
        std::printf("goal: %s\n", met ? "met" : "missed");
        return met;
    }

private:
    void printTurn(int i) const
    {
        const ExchangeTurn &p = m_series.lastPanel();
        const ExchangeTurn &b = m_series.lastReference();
        std::printf("turn %2d: panel %7.0f frames/s (%6.1f us CPU)   bare loop %7.0f frames/s (%6.1f us CPU)"
                    "   rate %.3f cpu %.3f   load %.1f\n",
                    i + 1, p.rate(), p.cpuMicrosPerFrame(), b.rate(), b.cpuMicrosPerFrame(), m_series.lastRateRatio(),
                    m_series.lastCpuRatio(), loadAverageNow());
    }

    const double m_goalRate;
    const double m_goalCpu;
    TurnSeries m_series;
};

#endif
