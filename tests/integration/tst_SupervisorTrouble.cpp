#include "PanelInstall.h"
#include "PanelRootDir.h"
#include "RedTextPixels.h"
#include "SupervisorLongPress.h"
#include "TestTimeScale.h"
#include "UtilsHelper.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Generous, as the suite runs beside whole builds on a busy machine, yet
// all steps together stay well inside the test's own time limit (both grow
// with the run's time scale).
const int StartWaitMs = scaledMs(60000);
const int GestureWaitMs = scaledMs(30000);
const int GrabWaitMs = scaledMs(10000);
// A sanitized supervisor's exit (its leak check included) takes about 1 s
// of CPU: on a machine busy twelve times over, well over ten seconds.
const int SupervisorExitWaitMs = scaledMs(60000);

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Pixels of the message's red text on the whole display.
int messagePixels()
{
    QProcess import;
    import.start(QStringLiteral("import"), { QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-") });
    if (!import.waitForFinished(GrabWaitMs)) {
        import.kill();
        import.waitForFinished(1000);
        return -1;
    }
    return redTextPixels(QImage::fromData(import.readAllStandardOutput(), "PNG"));
}

// Waits until the log holds `text`; false at once when the supervisor ended.
bool waitForLog(const QProcess &supervisor, const QString &logFile, const QString &text, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (!readText(logFile).contains(text)) {
        if (supervisor.state() == QProcess::NotRunning || waited.elapsed() > timeoutMs)
            return false;
        QTest::qWait(100);
    }
    return true;
}

} // namespace

// The supervisor on a display of its own (xcb under Xvfb), over a runtime that
// dies at once: the start-up long press still leads into the settings, and
// once the restarts are given up the trouble message is on the screen
// instead of nothing.
class tst_SupervisorTrouble : public QObject
{
    Q_OBJECT

private slots:
    void runtimeDyingAtOnceIsShown();
};

void tst_SupervisorTrouble::runtimeDyingAtOnceIsShown()
{
    PanelRootDir root;
    PanelInstall install(root);
    QVERIFY(install.installProgram(QStringLiteral("PanelAutoStart")));
    QVERIFY(install.useTestPanelSettings());
    // A runtime that ends before the pull thread's next look, even on a busy machine.
    QFile runtime(install.programFolder() + QStringLiteral("/PanelRuntime"));
    QVERIFY(runtime.open(QIODevice::WriteOnly));
    runtime.write("#!/bin/sh\nexit 1\n");
    runtime.close();
    QVERIFY(runtime.setPermissions(runtime.permissions() | QFileDevice::ExeOwner));
    QFile pointercal(root.filePath(QStringLiteral("/etc/pointercal")));
    QVERIFY(root.makeDir(QStringLiteral("/etc")) && pointercal.open(QIODevice::WriteOnly));
    pointercal.write("1 0 0 0 1 0 0 0 1");
    pointercal.close();
    QFile database(install.projectFolder() + QStringLiteral("/runtime.db"));
    QVERIFY(database.open(QIODevice::WriteOnly));
    database.close();

    QProcess supervisor;
    supervisor.setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("PANEL_RUNTIME_SERVER_PORT"), QStringLiteral("0"));
    supervisor.setProcessEnvironment(env);
    supervisor.start(install.programFolder() + QStringLiteral("/PanelAutoStart"), QStringList());
    QVERIFY(supervisor.waitForStarted(scaledMs(10000)));
    const QString logFile = root.filePath(QStringLiteral("/logs/PanelAutoStart/PanelAutoStart.txt"));

    // A long press inside the start-up window.
    QProcess gesture;
    startSupervisorLongPress(&gesture, logFile, 0, QPoint(400, 240), StartWaitMs);
    QVERIFY2(waitForLog(supervisor, logFile, QStringLiteral("long-press check open"), StartWaitMs),
             qPrintable(readText(logFile)));
    QVERIFY2(gesture.waitForFinished(GestureWaitMs) && gesture.exitCode() == 0, "the long press was not given");
    QVERIFY2(waitForLog(supervisor, logFile, QStringLiteral("long-press check: 2"), GestureWaitMs),
             qPrintable(readText(logFile)));

    // The restarts are given up: the message, on screen.
    QVERIFY2(waitForLog(supervisor, logFile, QStringLiteral("main widget shows: PanelRuntime trouble!"), StartWaitMs),
             qPrintable(readText(logFile)));
    QTRY_VERIFY_WITH_TIMEOUT(messagePixels() > 200, 3 * GrabWaitMs);

    supervisor.terminate();
    QVERIFY(supervisor.waitForFinished(SupervisorExitWaitMs));
    QCOMPARE(supervisor.exitCode(), 0);
    UtilsHelper::destroy_sharememory(UtilsHelper::get_sharememory());
}

// Runs on a display server of its own: Xvfb picks a free display number
// itself (-displayfd), which xvfb-run's guess does not do safely when other
// runs start theirs at the same time.
int main(int argc, char **argv)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return 1;
    const pid_t server = ::fork();
    if (server == 0) {
        ::close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x480x24", "-nolisten", "tcp",
                 static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string display;
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n')
        display += c;
    ::close(fds[0]);
    if (server < 0 || display.empty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    ::setenv("DISPLAY", (":" + display).c_str(), 1);
    int status = 1;
    {
        QCoreApplication app(argc, argv);
        tst_SupervisorTrouble test;
        status = QTest::qExec(&test, argc, argv);
    }
    ::kill(server, SIGTERM);
    pid_t waited = 0;
    for (int i = 0; i < 50 && (waited = ::waitpid(server, nullptr, WNOHANG)) == 0; ++i)
        ::usleep(100000);
    // Once reaped, its pid may be another process's already.
    if (waited == 0) {
        ::kill(server, SIGKILL);
        ::waitpid(server, nullptr, 0);
    }
    return status;
}

#include "tst_SupervisorTrouble.moc"
