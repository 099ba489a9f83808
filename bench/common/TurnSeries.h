#ifndef TURNSERIES_H
#define TURNSERIES_H

#include "ExchangeTurn.h"

#include <vector>

// The turns of the panel's road beside those of its reference, taken in
// alternating order so that a trend in the machine's load favours neither;
// the figures are medians of the per-turn values.
class TurnSeries
{
public:
    // Runs one turn of each: the panel first on even turns, the reference
    // first on odd ones.
    template <typename Panel, typename Reference>
    void runTurn(int turn, Panel panel, Reference reference)
    {
        ExchangeTurn p;
        ExchangeTurn r;
        if (turn % 2 == 0) {
            p = panel();
            r = reference();
        } else {
            r = reference();
            p = panel();
        }
        add(p, r);
    }

    void add(const ExchangeTurn &panel, const ExchangeTurn &reference)
    {
        m_panel = panel;
        m_reference = reference;
        m_rateRatios.push_back(reference.rate() > 0 ? panel.rate() / reference.rate() : 0);
        m_cpuRatios.push_back(reference.cpuMicrosPerFrame() > 0
                                  ? panel.cpuMicrosPerFrame() / reference.cpuMicrosPerFrame()
                                  : 0);
        m_panelRates.push_back(panel.rate());
        m_referenceRates.push_back(reference.rate());
        m_panelCpu.push_back(panel.cpuMicrosPerFrame());
        m_referenceCpu.push_back(reference.cpuMicrosPerFrame());
        m_failures += panel.failures + reference.failures;
    }

    // The last turn's own figures.
    const ExchangeTurn &lastPanel() const { return m_panel; }
    const ExchangeTurn &lastReference() const { return m_reference; }
    double lastRateRatio() const { return m_rateRatios.empty() ? 0 : m_rateRatios.back(); }
    double lastCpuRatio() const { return m_cpuRatios.empty() ? 0 : m_cpuRatios.back(); }

    double rateRatio() const { return ExchangeTurn::median(m_rateRatios); }
    double cpuRatio() const { return ExchangeTurn::median(m_cpuRatios); }
    double panelRate() const { return ExchangeTurn::median(m_panelRates); }
    double referenceRate() const { return ExchangeTurn::median(m_referenceRates); }
    double panelCpu() const { return ExchangeTurn::median(m_panelCpu); }
    double referenceCpu() const { return ExchangeTurn::median(m_referenceCpu); }
    long failures() const { return m_failures; }

private:
    ExchangeTurn m_panel;
    ExchangeTurn m_reference;
    std::vector<double> m_rateRatios, m_cpuRatios, m_panelRates, m_referenceRates, m_panelCpu, m_referenceCpu;
    long m_failures = 0;
};

#endif
