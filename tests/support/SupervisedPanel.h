#ifndef SUPERVISEDPANEL_H
#define SUPERVISEDPANEL_H

#include "PanelInstall.h"
#include "PanelRootDir.h"
#include "TestTimeScale.h"
#include "UtilsHelper.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>

// The supervisor from the installed programs' folder on an X display, its
// runtime server on `serverPort` and its PC link on `linkPort` (0: any free
// port); stopped as the system stops it, its shared segment removed, when
// it goes. Its diagnostics go to the test's own, or into `diagnostics`.
// Link PanelShared.
class TestSupervisor
{
public:
    TestSupervisor(const PanelInstall &install, quint16 serverPort, quint16 linkPort,
                   const QString &diagnostics = QString())
    {
        if (diagnostics.isEmpty())
            process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        else
            process.setStandardErrorFile(diagnostics);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("PANEL_RUNTIME_SERVER_PORT"), QString::number(serverPort));
        env.insert(QStringLiteral("PANEL_PCLINK_TCP_PORT"), QString::number(linkPort));
        env.insert(QStringLiteral("PANEL_PCLINK_UDP_PORT"), QStringLiteral("0"));
        process.setProcessEnvironment(env);
        process.start(install.programFolder() + QStringLiteral("/PanelAutoStart"), QStringList());
    }
    ~TestSupervisor()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(scaledMs(30000)))
                process.kill();
        }
        UtilsHelper::destroy_sharememory(UtilsHelper::get_sharememory());
    }
    TestSupervisor(const TestSupervisor &) = delete;
    TestSupervisor &operator=(const TestSupervisor &) = delete;

    bool started() { return process.waitForStarted(scaledMs(10000)); }

    QProcess process;
};

// The supervisor and the runtime with the link plugin and the keyboard, on a
// touch screen calibrated as it comes.
inline bool installSupervisedPanel(PanelRootDir &root, PanelInstall &install)
{
    if (!install.installProgram(QStringLiteral("PanelAutoStart")) || !install.installProgram(QStringLiteral("PanelRuntime"))
        || !install.linkPlugin(QStringLiteral("libVelantraUDRuntime.so")) || !install.linkKeyboard())
        return false;
    QFile pointercal(root.filePath(QStringLiteral("/etc/pointercal")));
    if (!root.makeDir(QStringLiteral("/etc")) || !pointercal.open(QIODevice::WriteOnly))
        return false;
    return pointercal.write("1 0 0 0 1 0 0 0 1") > 0;
}

#endif
