#include "ProcessCommandRunner.h"

#include <QtCore/QDebug>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMutexLocker>
#include <QtCore/QProcess>

namespace {

// Programs that reboot, power off, mount, load modules, change the clock or
// the network or calibrate the touch screen: a PC running the panel software
// must never execute them.
const char *const kBoardChangingPrograms[] = {
    "reboot", "shutdown", "poweroff", "halt", "init",
    "mount", "umount",
    "insmod", "rmmod", "modprobe",
    "date", "hwclock", "ntpdate", "ntpd", "timedatectl",
    "ifconfig", "ip", "route", "udhcpc", "dhclient", "ifup", "ifdown",
    "iwconfig", "wpa_supplicant", "hostname",
    "ts_calibrate", "factory_restore", "gz_test",
};

QString commandLine(const QString &program, const QStringList &arguments)
{
    QStringList parts { program };
    parts += arguments;
    return parts.join(QLatin1Char(' '));
}

} // namespace

bool ProcessCommandRunner::isBoardChanging(const QString &program)
{
    const QString name = QFileInfo(program).fileName();
    for (const char *p : kBoardChangingPrograms) {
        if (name == QLatin1String(p))
            return true;
    }
    return false;
}

CommandResult ProcessCommandRunner::run(const QString &program, const QStringList &arguments,
                                        int timeoutMs)
{
#ifdef PANEL_HOST_BUILD
    if (isBoardChanging(program)) {
        const QString line = commandLine(program, arguments);
        qInfo().noquote() << "host build, command recorded, not run:" << line;
        QMutexLocker guard(&m_mutex);
        m_recorded.append(line);
        CommandResult result;
        result.started = true;
        result.recorded = true;
        result.exitCode = 0;
        return result;
    }
#endif
    return execute(program, arguments, timeoutMs);
}

bool ProcessCommandRunner::startDetached(const QString &program, const QStringList &arguments)
{
#ifdef PANEL_HOST_BUILD
    const QString line = commandLine(program, arguments);
    qInfo().noquote() << "host build, detached command recorded, not run:" << line;
    QMutexLocker guard(&m_mutex);
    m_recorded.append(line);
    return true;
#else
    return CommandRunner::startDetached(program, arguments);
#endif
}

CommandResult ProcessCommandRunner::runToFile(const QString &program, const QStringList &arguments,
                                              const QString &outputFile, int timeoutMs)
{
    // Nothing that writes to a file or a device changes the machine the way
    // the recorded commands do: run as it stands.
    return execute(program, arguments, timeoutMs, outputFile);
}

CommandResult ProcessCommandRunner::execute(const QString &program, const QStringList &arguments,
                                            int timeoutMs, const QString &outputFile)
{
    CommandResult result;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (!outputFile.isEmpty()) {
        // QProcess opens the file only in the child: a node that cannot be
        // opened would show as a program that did not start, so it is tried here.
        QFile target(outputFile);
        if (!target.open(QIODevice::WriteOnly | QIODevice::Append)) {
            qWarning().noquote() << "command output cannot go to" << outputFile << ":" << target.errorString();
            return result;
        }
        process.setStandardOutputFile(outputFile, QIODevice::Append);
    }
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(timeoutMs))
        return result;
    result.started = true;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        qWarning().noquote() << "command timed out:" << commandLine(program, arguments);
        return result;
    }
    result.output = process.readAllStandardOutput();
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

QStringList ProcessCommandRunner::recorded() const
{
    QMutexLocker guard(&m_mutex);
    return m_recorded;
}

void ProcessCommandRunner::clearRecorded()
{
    QMutexLocker guard(&m_mutex);
    m_recorded.clear();
}
