#ifndef UPDATESERVERSTATE_H
#define UPDATESERVERSTATE_H

// The update server's process-wide flags that the loader and the pull
// thread read: the busy flag gzmod (set while a transfer, an update, a
// version reduction or the factory test runs; while it is set the heartbeat
// check does nothing), the project update's clear-logs and clear-retain
// flags, and the version-reduction flag. Atomic: several threads read them.
class UpdateServerState
{
public:
    UpdateServerState() = delete;

    static int gzmod();
    // Logs "set gzmod = %d" when the value changes.
    static void setGzmod(int value);

    static bool clearLogs();
    static bool clearRetainData();
    static void setUpdateClearFlags(bool clearLogs, bool clearRetainData);
    // The PC tool's upload setting: upload the runtime.ini it downloaded (starts true).
    static bool uploadSubstitution();
    static void setUploadSubstitution(bool on);
    static bool versionReduction();
    static void setVersionReduction(bool on);
    // Set while a project parked by an earlier update is applied, until an
    // update succeeds.
    static bool pendingUpdate();
    static void setPendingUpdate(bool on);
};

#endif
