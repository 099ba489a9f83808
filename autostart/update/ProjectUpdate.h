#ifndef PROJECTUPDATE_H
#define PROJECTUPDATE_H

#include "ShortVersionInfo.h"

#include <QtCore/QString>

#include <functional>

// Checks a project (or firmware) archive and installs a project in one swap:
// the archive is checked whole (entries, kind, model, version, CRC, room)
// before anything on the panel changes, extracted beside the project as
// "<project>.new", merged with the kept tables and then renamed into place.
// A refused archive leaves the running project as it was.
class ProjectUpdate
{
public:
    enum Result {
        Ok = 0,
        Missing = 203,
        BadArchive = 204,
        VersionRefused = 205,
        OtherModel = 206,
        NoDatabase = 207,
        MergeFailed = 208,
        ExtractFailed = 400,
        NoSpace = 401
    };
    enum Kind { ProjectKind = 1, FirmwareKind = 2 };
    enum SpaceKind { FirmwareSpace = 0, ProjectSpace = 1 };

    struct Options {
        bool clearLogs = false;
        bool clearRw = false;
        bool retainRecipe = false;
        bool retainRecord = false;
    };

    // What the update asks of the supervisor; each may be left empty.
    struct Hooks {
        std::function<void()> restartRuntime;
        // Stops a running runtime (before a parked project's restart).
        std::function<void()> stopRuntime;
        // A modal question; true when the operator accepts.
        std::function<bool(const QString &text)> ask;
        // After a successful swap: time zone, passwords, rotation, screen
        // saver, the supervisor's widgets, the board's temporary folder.
        std::function<void()> installed;
    };

    // Folders from the settings ("/path/tmp", "/path/project").
    ProjectUpdate();
    ProjectUpdate(const QString &tmpFolder, const QString &projectFolder);

    void setHooks(const Hooks &hooks) { m_hooks = hooks; }
    void setRuntimeVersion(const LongVersionInfo &version) { m_runtime = version; }

    int updateProject(const QString &archive);
    int checkZip(const QString &archive, int kind);
    // `alsoFreed`: bytes the update frees besides what it replaces by
    // itself (a firmware's carried project takes the running one's place).
    int checkFlashSpace(const QString &archive, int spaceKind, qint64 alsoFreed = 0);
    Options readUpdateOptions(const QString &archive);
    Options options() const { return m_options; }

    static bool fileCrc32(const QString &path, quint32 *crc);
    static bool isQuietTestMode();
    // Set by checkZip when a firmware reduction crosses 1.2.0.30.
    bool firmwarePatch() const { return m_firmwarePatch; }

private:
    int fail(int code, const char *what);
    int install(const QString &archive);

    QString m_tmp;
    QString m_project;
    LongVersionInfo m_runtime;
    Hooks m_hooks;
    Options m_options;
    bool m_firmwarePatch = false;
};

#endif
