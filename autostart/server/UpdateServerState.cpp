/*
 * Keeps process-wide flags in file-local atomics behind static functions, each flag atomic by
 * itself, so two of them read one after the other may come from different updates.
 */
#include "UpdateServerState.h"

#include "PanelAutostartMetaDate.h"

#include <atomic>

namespace {

std::atomic<int> g_gzmod{ 0 };
std::atomic<bool> g_clearLogs{ false };
std::atomic<bool> g_clearRetain{ false };
std::atomic<bool> g_versionReduction{ false };
std::atomic<bool> g_pendingUpdate{ false };
std::atomic<bool> g_uploadSubstitution{ true };

} // namespace

int UpdateServerState::gzmod() { return g_gzmod.load(); }

void UpdateServerState::setGzmod(int value)
{
    // Cut to eight bits before it is compared and stored: 256 becomes 0, -1 becomes 255.
    // exchange() hands back the old value in the same step, so of two threads setting the same new
    // value only one logs it.
    const int stored = quint8(value);
    if (g_gzmod.exchange(stored) != stored)
        PanelAutostartMetaDate::log(1, "set gzmod = %d", stored);
}

bool UpdateServerState::clearLogs() { return g_clearLogs.load(); }
bool UpdateServerState::clearRetainData() { return g_clearRetain.load(); }

void UpdateServerState::setUpdateClearFlags(bool clearLogs, bool clearRetainData)
{
    g_clearLogs = clearLogs;
    g_clearRetain = clearRetainData;
}

bool UpdateServerState::versionReduction() { return g_versionReduction.load(); }
void UpdateServerState::setVersionReduction(bool on) { g_versionReduction = on; }
bool UpdateServerState::pendingUpdate() { return g_pendingUpdate.load(); }
void UpdateServerState::setPendingUpdate(bool on) { g_pendingUpdate = on; }

bool UpdateServerState::uploadSubstitution() { return g_uploadSubstitution.load(); }
void UpdateServerState::setUploadSubstitution(bool on) { g_uploadSubstitution = on; }
