/*
 * Holds process-wide flags and a start counter about the runtime, written through the setters and
 * read from another thread without a lock.
 */
#include "RuntimeWatchState.h"

#include <atomic>

namespace {

// Each value is atomic by itself, not as a group: a reader that calls running() and then starts()
// may see two different moments.
std::atomic<bool> g_running{ false };
std::atomic<bool> g_askedToStart{ false };
std::atomic<bool> g_lastExitCrashed{ false };
std::atomic<bool> g_replacing{ false };
std::atomic<int> g_starts{ 0 };

} // namespace

bool RuntimeWatchState::running() { return g_running.load(); }
bool RuntimeWatchState::askedToStart() { return g_askedToStart.load(); }
bool RuntimeWatchState::lastExitCrashed() { return g_lastExitCrashed.load(); }
bool RuntimeWatchState::replacing() { return g_replacing.load(); }
int RuntimeWatchState::starts() { return g_starts.load(); }
void RuntimeWatchState::setRunning(bool running) { g_running = running; }
void RuntimeWatchState::setAskedToStart(bool asked) { g_askedToStart = asked; }
void RuntimeWatchState::setLastExitCrashed(bool crashed) { g_lastExitCrashed = crashed; }
void RuntimeWatchState::setReplacing(bool replacing) { g_replacing = replacing; }
void RuntimeWatchState::noteStarted() { ++g_starts; }

// Five separate stores: a thread reading meanwhile can see some values reset and others not.
void RuntimeWatchState::reset()
{
    g_running = false;
    g_askedToStart = false;
    g_lastExitCrashed = false;
    g_replacing = false;
    g_starts = 0;
}
