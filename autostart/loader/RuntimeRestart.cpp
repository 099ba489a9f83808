#include "RuntimeRestart.h"

#include "BoardCleaner.h"

#include <atomic>

namespace {

// One flag, no compound update: an atomic is the whole guard (and one that
// the thread checker sees, unlike a futex-based lock inside Qt).
std::atomic<bool> g_pullRequested{ false };

} // namespace

void requestRuntimeRestart()
{
    g_pullRequested = true;
}

void cancelRuntimeRestart()
{
    g_pullRequested = false;
}

bool runtimeRestartRequested()
{
    return g_pullRequested;
}

void restartRuntime()
{
    BoardCleaner::wipeTempFolder();
    requestRuntimeRestart();
}
