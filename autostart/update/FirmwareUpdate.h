#ifndef FIRMWAREUPDATE_H
#define FIRMWAREUPDATE_H

#include "ProjectUpdate.h"

#include <QtCore/QString>

#include <functional>

// Installs a firmware archive: its signature and version are checked, a
// project it carries is parked for the next start, the update script, tips
// and inner archive are staged, everything that writes to the flash is
// stopped and the script is handed the board: it runs on, detached, after
// this process has ended. Until the hand-over a failure leaves the
// supervisor and the running project as they were (a parked project is
// dropped) and returns its code. On the RAM file system the carried project
// waits beside the running one and takes its place only at the hand-over.
class FirmwareUpdate
{
public:
    // What the update asks of the supervisor; each may be left empty.
    struct Hooks {
        ProjectUpdate::Hooks project; // restart, the reduction question
        std::function<void()> stopRuntime;
        std::function<void()> stopWatchdog;
        std::function<void()> stopLinks;
        std::function<void(int code)> exit;
    };

    // Folders from the settings ("/path/tmp", "/path/project", "/path/firmware").
    FirmwareUpdate();
    FirmwareUpdate(const QString &tmpFolder, const QString &projectFolder, const QString &firmwareFolder);

    void setHooks(const Hooks &hooks) { m_hooks = hooks; }
    void setRuntimeVersion(const LongVersionInfo &version) { m_runtime = version; }
    // The maker's public key (PEM); the board's "/etc/firmware.pub" unless set.
    void setPublicKey(const QString &path) { m_publicKey = path; }

    // A result code on failure; on success the exit hook ends the process
    // and 0 comes back only when that hook returns (tests).
    int updateFirmware(const QString &archive);
    // Parks the archive's "project" entry to be applied at the next start:
    // "/logs/newproject.zip"; on the RAM file system beside the project
    // folder (`parkedBeside`), the archive repacked without it.
    void extractParkedFirmwareProject(const QString &archive);
    QString parkedBeside() const;
    // Adds the backup and restore lines an update script older than
    // 1.2.0.30 lacks; false (the script unchanged) when an anchor is missing.
    static bool patchUpdateScript(const QString &script);

    // The folder the script, tips, logo and inner archive are staged in.
    QString stagingFolder() const;

private:
    int fail(int code, const char *what);
    int stage(const QString &staging, bool *patched);
    void stageLogo(class SafeZipExtractor &inner, const QString &staging);
    void stopWriters();
    void dropParkedProject();
    // The RAM file system's swap: the parked project and its marker into the
    // emptied project folder, applied at the next start.
    void swapInParkedProject();

    QString m_tmp;
    QString m_project;
    QString m_firmware;
    QString m_publicKey;
    LongVersionInfo m_runtime;
    Hooks m_hooks;
    bool m_patch = false;
    bool m_ramParked = false;
};

#endif
