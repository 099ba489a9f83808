/*
 * Keeps one process-wide trace behind a single lock: open() sets the limits and opens the file,
 * log() passes lines to the hook and the file, and the last release() closes the file. Rotation
 * happens inside log(), once the lines written since the last opening reach the limit. The level
 * is atomic because setLevel() and level() touch it without the lock.
 */
#include "UaTrace.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <sys/time.h>

namespace {

struct TraceState
{
    std::mutex lock;
    int users = 0;
    FILE *file = nullptr;
    std::string path;
    std::string application;
    int maxEntries = 50000;
    int backups = 10;
    int entries = 0;
    std::atomic<int> level{ 0 };
    UaTrace::Hook hook;
};

TraceState &state()
{
    // Built on first use, which C++ makes thread-safe, so static initialisers elsewhere can trace
    // too.
    static TraceState s;
    return s;
}

void closeFile(TraceState &s)
{
    if (s.file) {
        std::fclose(s.file);
        s.file = nullptr;
    }
}

void rotate(TraceState &s)
{
    closeFile(s);
    // Goes from the oldest down so that no rename overwrites a file still to be moved: with 2
    // backups, ".1" becomes ".2", then the live file becomes ".1".
    for (int i = s.backups; i >= 1; --i) {
        const std::string older = s.path + "." + std::to_string(i);
        const std::string newer = i == 1 ? s.path : s.path + "." + std::to_string(i - 1);
        std::rename(newer.c_str(), older.c_str());
    }
    s.file = std::fopen(s.path.c_str(), "ae");
    s.entries = 0;
}

} // namespace

void UaTrace::acquire()
{
    std::lock_guard<std::mutex> guard(state().lock);
    ++state().users;
}

void UaTrace::release()
{
    TraceState &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.users > 0 && --s.users == 0) {
        closeFile(s);
        s.level = 0;
    }
}

int UaTrace::users()
{
    std::lock_guard<std::mutex> guard(state().lock);
    return state().users;
}

void UaTrace::open(const std::string &file, int level, int maxEntries, int backups, const std::string &application)
{
    TraceState &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.level = level;
    s.application = application;
    s.maxEntries = maxEntries > 0 ? maxEntries : 50000;
    s.backups = backups >= 0 ? backups : 0;
    // A file already open under this path is kept with its line count; the new level and limits
    // apply to it at once.
    if (level <= 0 || file.empty() || (s.file && s.path == file))
        return;
    closeFile(s);
    s.path = file;
    s.file = std::fopen(file.c_str(), "ae");
    s.entries = 0;
}

void UaTrace::setLevel(int level)
{
    state().level = level;
}

int UaTrace::level()
{
    return state().level;
}

void UaTrace::setHook(Hook hook)
{
    std::lock_guard<std::mutex> guard(state().lock);
    state().hook = std::move(hook);
}

void UaTrace::log(int level, const std::string &line)
{
    TraceState &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    // The hook gets lines of every level, even with no file open. It runs under the lock, so it
    // must not call log() itself.
    if (s.hook)
        s.hook(level, line);
    if (!s.file || level > s.level)
        return;
    if (s.entries >= s.maxEntries)
        rotate(s);
    // Reopening in rotate() can fail.
    if (!s.file)
        return;
    timeval now;
    gettimeofday(&now, nullptr);
    struct tm parts;
    gmtime_r(&now.tv_sec, &parts);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &parts);
    std::fprintf(s.file, "%s.%03ld %s [%d] %s\n", stamp, long(now.tv_usec / 1000), s.application.c_str(), level,
                 line.c_str());
    std::fflush(s.file);
    ++s.entries;
}
