/*
 * Fills the folders of a temporary root with built programs, plug-ins and projects. The
 * constructor works out the paths and makes the project folder, and with it the program folder
 * above, which the other methods write into. Copies and links made here remove an earlier target
 * first, because QFile::copy() and QFile::link() do not overwrite. Sources are found through
 * PeerProcess::testProgram(), and a failed step is reported as false.
 */
#include "PanelInstall.h"

#include <QSettings>

#include "PanelRootDir.h"
#include "PeerProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

// Only the paths are taken from the root, so the PanelRootDir must outlive the use of this object:
// its folder goes when it is destroyed.
PanelInstall::PanelInstall(const PanelRootDir &root)
    : m_programFolder(root.filePath(QStringLiteral("/home/velantra")))
    , m_cncFolder(root.filePath(QStringLiteral("/App/PlcLogic/_cnc")))
{
    QDir().mkpath(projectFolder());
    // The supervisor feeds the board's watchdog: on a PC a plain file takes the feeds.
    QDir().mkpath(root.filePath(QStringLiteral("/dev")));
    QFile watchdog(root.filePath(QStringLiteral("/dev/watchdog")));
    if (watchdog.open(QIODevice::WriteOnly | QIODevice::Append))
        watchdog.close();
}

bool PanelInstall::installProgram(const QString &name, const QString &as) const
{
    const QString target = QDir(m_programFolder).filePath(as.isEmpty() ? name : as);
    QFile::remove(target);
    return QFile::copy(PeerProcess::testProgram(name), target)
        && QFile::setPermissions(target, QFile::permissions(target) | QFile::ExeOwner);
}

bool PanelInstall::installScript(const QString &as, const QByteArray &text) const
{
    QFile script(QDir(m_programFolder).filePath(as));
    QFile::remove(script.fileName());
    // The first line adds 10 bytes, so a text of 7 bytes must report 17 written. Removing the
    // target beforehand also keeps this from writing through a link into the build's folder.
    return script.open(QIODevice::WriteOnly) && script.write("#!/bin/sh\n" + text) == text.size() + 10
        && script.setPermissions(script.permissions() | QFile::ExeOwner);
}

bool PanelInstall::linkPlugin(const QString &fileName) const
{
    const QString target = QDir(m_programFolder).filePath(fileName);
    QFile::remove(target);
    // A symbolic link can be made to a file that does not exist, so true does not prove that the
    // plug-in was built.
    return QFile::link(PeerProcess::testProgram(fileName), target);
}

bool PanelInstall::linkKeyboard() const
{
    const QString folder = QDir(m_programFolder).filePath(QStringLiteral("platforminputcontexts"));
    const QString name = QStringLiteral("platforminputcontexts/libsoftkeypadplugin.so");
    const QString target = QDir(m_programFolder).filePath(name);
    QFile::remove(target);
    return QDir().mkpath(folder) && QFile::link(PeerProcess::testProgram(name), target);
}

bool PanelInstall::installProject(const QString &folder) const
{
    const QDir source(folder);
    // A build folder holding a project also holds CMake's files.
    QStringList files = source.entryList(QDir::Files);
    // Drops names that begin with either prefix: "cmake_install.cmake" goes, "runtime.ini" stays.
    // If nothing is left, the method fails.
    files = files.filter(QRegularExpression(QStringLiteral("^(?!cmake_|CTestTestfile)")));
    if (files.isEmpty())
        return false;
    for (const QString &file : files) {
        const QString target = QDir(projectFolder()).filePath(file);
        QFile::remove(target);
        if (!QFile::copy(source.filePath(file), target))
            return false;
        // The copy takes over its source's permissions; a read-only source would otherwise leave a
        // file that later steps cannot change.
        QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner);
    }
    return true;
}

bool PanelInstall::installDemoProject(const QString &built) const
{
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedChannels);
    script.start(QStringLiteral("bash"), { QStringLiteral(PANEL_INSTALL_DEMO_PROJECT), built, projectFolder() });
    // The exit code means something only after a normal exit, so the status is checked first.
    // After 60 s the wait fails, and the QProcess destructor kills a script still running.
    return script.waitForFinished(60000) && script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0;
}

bool PanelInstall::installCncPrograms() const
{
    const QDir source(QDir(demoProject()).filePath(QStringLiteral("cnc")));
    const QStringList programs = source.entryList({ QStringLiteral("*.nc") }, QDir::Files);
    // The folder is made only when there are programs to copy.
    if (programs.isEmpty() || !QDir().mkpath(m_cncFolder))
        return false;
    for (const QString &program : programs) {
        const QString target = QDir(m_cncFolder).filePath(program);
        QFile::remove(target);
        if (!QFile::copy(source.filePath(program), target))
            return false;
        QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner);
    }
    return true;
}

QString PanelInstall::demoProject()
{
    // testProgram() merely joins a name to the build's folder, so "x" need not exist: "<bin>/x"
    // leads to "<bin>/../demo".
    return QDir(QFileInfo(PeerProcess::testProgram(QStringLiteral("x"))).absolutePath())
        .filePath(QStringLiteral("../demo"));
}

bool PanelInstall::useTestPanelSettings() const
{
    // Other keys of an existing file stay. Call this after installing a project, whose own
    // runtime.ini would replace these values.
    QSettings ini(QDir(projectFolder()).filePath(QStringLiteral("runtime.ini")), QSettings::IniFormat);
    ini.setValue(QStringLiteral("StartLanguage"), QStringLiteral("en_US"));
    ini.setValue(QStringLiteral("ScreenSaver/SCRWaitTime"), 0);
    ini.setValue(QStringLiteral("ScreenSaver/BLWaitTime"), 0);
    // Writes the file now, so that status() covers the write too.
    ini.sync();
    return ini.status() == QSettings::NoError;
}
