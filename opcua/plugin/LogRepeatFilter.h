#ifndef LOGREPEATFILTER_H
#define LOGREPEATFILTER_H

#include <chrono>
#include <string>
#include <unordered_map>

// Keeps a link that keeps failing from flooding the device log: a line is
// passed the first time and again once a window has gone by since it last
// was, then with the number of times it came in between. A server that is
// down is retried twice a second, each try with the same few lines.
// Not thread-safe: its owner serialises the calls.
class LogRepeatFilter
{
public:
    using Clock = std::chrono::steady_clock;

    explicit LogRepeatFilter(std::chrono::milliseconds window = std::chrono::minutes(1), std::size_t capacity = 32);

    // The text to log for the line now, or empty when it is held back.
    std::string pass(const std::string &line, Clock::time_point now);

private:
    struct Seen
    {
        Clock::time_point passedAt;
        int held = 0;
    };

    void forgetOldest();

    std::chrono::milliseconds m_window;
    std::size_t m_capacity;
    std::unordered_map<std::string, Seen> m_seen;
};

#endif
