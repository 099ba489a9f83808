#ifndef BENCHFIGURES_H
#define BENCHFIGURES_H

#include <algorithm>
#include <ctime>
#include <vector>

// Figures every bench takes of its turns.
namespace BenchFigures {

// The middle of the turns (the mean of the two middle ones for an even
// count): one turn disturbed by the machine's load does not move it.
inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// CPU time of the calling thread: what the GUI thread spends, whatever the
// other threads and processes on the machine do.
inline double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

} // namespace BenchFigures

#endif // BENCHFIGURES_H
