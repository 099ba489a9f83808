/*
 * Remembers for each line when it last passed and how many repeats were held since, and drops the
 * longest-passed entry when full.
 */
#include "LogRepeatFilter.h"

#include <algorithm>

LogRepeatFilter::LogRepeatFilter(std::chrono::milliseconds window, std::size_t capacity)
    : m_window(window)
    , m_capacity(std::max<std::size_t>(1, capacity))
{
}

std::string LogRepeatFilter::pass(const std::string &line, Clock::time_point now)
{
    const auto found = m_seen.find(line);
    if (found == m_seen.end()) {
        // The capacity is at least 1, so a full map has an entry to drop.
        if (m_seen.size() >= m_capacity)
            forgetOldest();
        m_seen.emplace(line, Seen{ now, 0 });
        return line;
    }
    Seen &seen = found->second;
    // With a one-minute window, a line passed at 0 s is held at 20 s and 40 s and passes at 60 s
    // with "2 more times".
    if (now - seen.passedAt < m_window) {
        ++seen.held;
        return std::string();
    }
    const int held = seen.held;
    seen = Seen{ now, 0 };
    if (held == 0)
        return line;
    return line + " (" + std::to_string(held) + (held == 1 ? " more time" : " more times") + " since its last entry)";
}

// A line not seen for longest goes first; one held back loses only its count.
void LogRepeatFilter::forgetOldest()
{
    const auto oldest = std::min_element(m_seen.begin(), m_seen.end(), [](const auto &a, const auto &b) {
        return a.second.passedAt < b.second.passedAt;
    });
    m_seen.erase(oldest);
}
