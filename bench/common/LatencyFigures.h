#ifndef BENCH_LATENCYFIGURES_H
#define BENCH_LATENCYFIGURES_H

#include <algorithm>
#include <vector>

// The figures of a latency sample: its middle value (the upper one of an
// even count) and its 99th percentile.
inline double middleOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

inline double percentile99(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(0.99 * double(v.size())))];
}

#endif
