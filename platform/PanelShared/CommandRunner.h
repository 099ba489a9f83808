#ifndef COMMANDRUNNER_H
#define COMMANDRUNNER_H

#include "CommandResult.h"
#include "PanelSharedGlobal.h"
#include <QtCore/QStringList>

// The one way the panel runs system programs: a program and its argument
// vector, never a shell line built from data. The process-wide instance can be
// replaced (tests install a RecordingCommandRunner).
class PANELSHARED_EXPORT CommandRunner
{
public:
    virtual ~CommandRunner();

    // Runs `program` with `arguments` and waits at most `timeoutMs`
    // (the program is killed after that).
    virtual CommandResult run(const QString &program, const QStringList &arguments,
                              int timeoutMs = kDefaultTimeoutMs) = 0;
    // The same, with the program's standard output appended to `outputFile`
    // (a device node such as a printer, or a file) instead of kept; a file
    // that cannot be opened fails the command before it starts.
    virtual CommandResult runToFile(const QString &program, const QStringList &arguments,
                                    const QString &outputFile, int timeoutMs = kDefaultTimeoutMs) = 0;
    // Starts `program` to run on after this process (DetachedStarter) and
    // does not wait; true once it was started (or recorded in its place).
    virtual bool startDetached(const QString &program, const QStringList &arguments);

    // The current instance (a ProcessCommandRunner unless replaced).
    static CommandRunner *instance();
    // Installs `runner` (not owned; the caller keeps it alive while installed).
    // nullptr restores the default runner.
    static void setInstance(CommandRunner *runner);

    static constexpr int kDefaultTimeoutMs = 30000;
};

// Shorthand for CommandRunner::instance()->run(...).
PANELSHARED_EXPORT CommandResult runCommand(const QString &program, const QStringList &arguments,
                                            int timeoutMs = CommandRunner::kDefaultTimeoutMs);

#endif
