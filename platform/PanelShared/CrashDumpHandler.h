#ifndef CRASHDUMPHANDLER_H
#define CRASHDUMPHANDLER_H

#include "PanelSharedGlobal.h"
#include <QtCore/QString>

// The process-wide crash handler: on a fatal signal (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT) it writes "<pid>-<seconds since the epoch>.dmp" into the
// dump folder (the signal, the program and a backtrace), then lets the signal
// end the program as it would have. Writing the dump uses only
// async-signal-safe calls on a stack of its own.
//
// Sanitizer builds leave it off: the sanitizers report a crash better.
class PANELSHARED_EXPORT CrashDumpHandler
{
public:
    static constexpr int kKeptDumps = 3;

    CrashDumpHandler(const CrashDumpHandler &) = delete;
    CrashDumpHandler &operator=(const CrashDumpHandler &) = delete;

    // Created once, on first use.
    static CrashDumpHandler &instance();

    // The folder the dumps go to (created with mode 0755). Of the dumps
    // already there, all but the kKeptDumps newest are removed.
    bool setDumpPath(const QString &folder);
    QString dumpPath() const { return m_folder; }

    // Installs the signal handlers. False (nothing installed) in a sanitizer
    // build unless `evenUnderSanitizers` is set, which the handler's own test
    // does.
    bool install(bool evenUnderSanitizers = false);
    static bool enabledInThisBuild();

    // Removes the "*.dmp" files of `folder` beyond the `keep` newest (by
    // modification time); the number removed.
    static int pruneDumps(const QString &folder, int keep);

private:
    CrashDumpHandler() = default;

    QString m_folder;
};

#endif
