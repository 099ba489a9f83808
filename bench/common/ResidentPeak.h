#ifndef BENCH_RESIDENTPEAK_H
#define BENCH_RESIDENTPEAK_H

#include "ProcessMemory.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

// The highest resident size (KiB) seen while a road runs, sampled every 5 ms
// on a thread of its own from construction to stop().
class ResidentPeak
{
public:
    ResidentPeak()
        : m_peak(residentKib())
        , m_sampler([this] {
            while (!m_done.load()) {
                const long now = residentKib();
                if (now > m_peak.load())
                    m_peak.store(now);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        })
    {
    }
    ~ResidentPeak() { stop(); }
    ResidentPeak(const ResidentPeak &) = delete;
    ResidentPeak &operator=(const ResidentPeak &) = delete;

    long stop()
    {
        m_done.store(true);
        if (m_sampler.joinable())
            m_sampler.join();
        return std::max(m_peak.load(), residentKib());
    }

private:
    std::atomic<bool> m_done { false };
    std::atomic<long> m_peak;
    std::thread m_sampler;
};

#endif
