#ifndef PROCESSCOMMANDRUNNER_H
#define PROCESSCOMMANDRUNNER_H

#include "CommandRunner.h"
#include <QtCore/QMutex>

// Runs commands with QProcess. In a host build (PANEL_HOST_BUILD) the commands
// that would change the machine (reboot, shutdown, mount, umount, module
// loading, clock and network settings) are recorded instead of run.
class PANELSHARED_EXPORT ProcessCommandRunner : public CommandRunner
{
public:
    CommandResult run(const QString &program, const QStringList &arguments,
                      int timeoutMs = kDefaultTimeoutMs) override;
    CommandResult runToFile(const QString &program, const QStringList &arguments, const QString &outputFile,
                            int timeoutMs = kDefaultTimeoutMs) override;
    // Recorded, not started, in a host build: what runs on after the
    // process (an update script) would change the machine.
    bool startDetached(const QString &program, const QStringList &arguments) override;

    // Whether `program` changes the machine and is only recorded in a host build.
    static bool isBoardChanging(const QString &program);
    // Commands recorded so far, each "program arg1 arg2 ...".
    QStringList recorded() const;
    void clearRecorded();

private:
    static CommandResult execute(const QString &program, const QStringList &arguments, int timeoutMs,
                                 const QString &outputFile = QString());

    mutable QMutex m_mutex;
    QStringList m_recorded;
};

#endif
