#include "AutostartProgram.h"
#include "ClientRemoteCall.h"
#include "FreePort.h"
#include "HMILoader.h"
#include "ChildProcess.h"
#include "ConfigPanel.h"
#include "DemoProject.h"
#include "MainWidget.h"
#include "OwnXvfb.h"
#include "PanelAutostartMetaDate.h"
#include "PanelInstall.h"
#include "PanelRootDir.h"
#include "PeerProcess.h"
#include "ProjectBuilder.h"
#include "RecordingCommandRunner.h"
#include "RedTextPixels.h"
#include "RuntimeServerNotes.h"
#include "RuntimeRestart.h"
#include "SignalProcess.h"
#include "TestTimeScale.h"
#include "UtilsHelper.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTcpServer>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

// Generous: the suite runs beside whole builds on a busy machine, yet each
// failing step ends well inside the test's own time limit (both grow with
// the run's time scale).
const int StartWaitMs = scaledMs(90000);

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

double loadAverage()
{
    double load[1] = {};
    return getloadavg(load, 1) > 0 ? load[0] : -1.0;
}

// Pixels of the trouble message's red text on the whole display.
int messagePixels()
{
    return redTextPixels(QGuiApplication::primaryScreen()->grabWindow(0).toImage());
}


} // namespace

// The supervisor's watchdog on a display of its own, the programs laid out as
// on a panel: a runtime that hangs is replaced, one that keeps crashing ends
// in the trouble message instead of an endless round of starts.
class tst_SupervisorWatchdog : public QObject
{
    Q_OBJECT

private slots:
    void stoppedRuntimeIsReplaced();
    void crashingRuntimeEndsInTheMessage();
};

// PanelAutoStart with the demo's runtime, feeding period h = 2 s: a runtime
// stopped by SIGSTOP keeps its process but neither answers nor moves its
// clock; the watchdog has it replaced by one that answers.
void tst_SupervisorWatchdog::stoppedRuntimeIsReplaced()
{
    PanelRootDir root;
    PanelInstall install(root);
    QVERIFY(install.useTestPanelSettings());
    QVERIFY(install.installProgram(QStringLiteral("PanelAutoStart")));
    QVERIFY(install.installProgram(QStringLiteral("PanelRuntime")));
    QVERIFY(install.linkPlugin(QStringLiteral("libVelantraUDRuntime.so")));
    QVERIFY(install.linkKeyboard());
    QFile pointercal(root.filePath(QStringLiteral("/etc/pointercal")));
    QVERIFY(root.makeDir(QStringLiteral("/etc")) && pointercal.open(QIODevice::WriteOnly));
    pointercal.write("1 0 0 0 1 0 0 0 1");
    pointercal.close();
    const quint16 controllerPort = freePort();
    QString error;
    QVERIFY2(buildDemoProject(QStringLiteral(PANEL_DEMO_DESCRIPTION), install.projectFolder(), controllerPort, &error), qPrintable(error));
    PeerProcess simulator(PeerProcess::testProgram(QStringLiteral("ModbusSimulator")),
                          { QStringLiteral("--tcp"), QString::number(controllerPort) });
    QVERIFY2(simulator.start(), qPrintable(simulator.errorString()));

    const quint16 serverPort = freePort();
    QProcess supervisor;
    supervisor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("PANEL_RUNTIME_SERVER_PORT"), QString::number(serverPort));
    env.insert(QStringLiteral("PANEL_WATCHDOG_TIMEOUT"), QStringLiteral("4"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));   // a runtime ends by SIGKILL
    supervisor.setProcessEnvironment(env);
    supervisor.start(install.programFolder() + QStringLiteral("/PanelAutoStart"), QStringList());
    QVERIFY(supervisor.waitForStarted(scaledMs(10000)));
    const QString logFile = root.filePath(QStringLiteral("/logs/PanelAutoStart/PanelAutoStart.txt"));
    const QString device = root.filePath(QStringLiteral("/dev/watchdog"));
    auto runtimePid = [&supervisor] { return childPid(supervisor.processId(), "PanelRuntime"); };

    const ClientRemoteCall client(serverPort, 1000);
    QTRY_VERIFY_WITH_TIMEOUT(runtimePid() != 0 && client.checkRuntimeStatus(), StartWaitMs);
    // The watchdog has fed twice since, so it has seen the runtime alive.
    const qint64 fedBefore = QFileInfo(device).size();
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(device).size() >= fedBefore + 2, scaledMs(30000));
    const qint64 stopped = runtimePid();
    QVERIFY(stopped != 0);

    QVERIFY(signalProcess(stopped, SIGSTOP));
    QElapsedTimer clock;
    clock.start();
    qint64 restartAt = -1;
    qint64 newProcessAt = -1;
    while (clock.elapsed() < 2 * StartWaitMs) {
        if (restartAt < 0 && readText(logFile).contains(QStringLiteral("heartbeat timeout, restart PanelRuntime!")))
            restartAt = clock.elapsed();
        const qint64 pid = runtimePid();
        if (newProcessAt < 0 && pid != 0 && pid != stopped)
            newProcessAt = clock.elapsed();
        if (newProcessAt >= 0 && client.checkRuntimeStatus())
            break;
        QTest::qWait(100);
    }
    const qint64 answeringAt = clock.elapsed();
    signalProcess(stopped, SIGCONT);   // gone already; harmless then
    QVERIFY2(restartAt >= 0 && newProcessAt >= 0, qPrintable(readText(logFile)));
    QVERIFY2(client.checkRuntimeStatus(),
             qPrintable(QStringLiteral("no new runtime answers; its log: ")
                        + runtimeServerNotes(root.filePath(QStringLiteral("/logs/PanelRuntime/PanelRuntime.txt")))));
    const int restarts = readText(logFile).count(QStringLiteral("heartbeat timeout, restart PanelRuntime!"));
    std::printf("stopped runtime: restart asked after %lld ms, new process after %lld ms, answering after %lld ms "
                "(goal 3h + 13 s = 19000 ms), %d restart(s); load %.1f\n",
                static_cast<long long>(restartAt), static_cast<long long>(newProcessAt),
                static_cast<long long>(answeringAt), restarts, loadAverage());
    // Two failed checks after the last sign of life (at most 3h), the stop's
    // ten seconds for a process that cannot take SIGTERM, then the start:
    // the machine's load lengthens only the new runtime's own start-up.
    QVERIFY2(newProcessAt <= 19000, qPrintable(readText(logFile)));
    // The one that answers stays, over three checks; the runtime the stop had
    // to kill is no crash to tell the operator about.
    const qint64 answering = runtimePid();
    QTest::qWait(3 * 2000 + 1000);
    QCOMPARE(runtimePid(), answering);
    const QString log = readText(logFile);
    QCOMPARE(log.count(QStringLiteral("heartbeat timeout, restart PanelRuntime!")), restarts);
    QVERIFY2(!log.contains(QStringLiteral("PanelRuntime trouble!")), qPrintable(log));
    QVERIFY(log.contains(QStringLiteral("Heartbeat and shared memory are both Error!")));

    supervisor.terminate();
    QVERIFY(supervisor.waitForFinished(scaledMs(30000)));
    QCOMPARE(supervisor.exitCode(), 0);
    UtilsHelper::destroy_sharememory(UtilsHelper::get_sharememory());
}

// The supervisor in this process (so that the test can press the settings
// panel's Back), time-out 12 s (h = 6 s), over a runtime that kills
// itself at each start: the watchdog restarts it twice, then tells the
// operator and starts nothing more; a start asked for by hand still works.
void tst_SupervisorWatchdog::crashingRuntimeEndsInTheMessage()
{
    PanelRootDir root;
    PanelInstall install(root);
    QVERIFY(install.useTestPanelSettings());
    const QString standInLog = root.filePath(QStringLiteral("/standin.log"));
    QVERIFY(install.installScript(QStringLiteral("PanelRuntime"),
                                  "echo \"start $$\" >> \"$STANDIN_LOG\"\nkill -KILL $$\n"));
    QFile database(install.projectFolder() + QStringLiteral("/runtime.db"));
    QVERIFY(database.open(QIODevice::WriteOnly));
    database.close();
    QFile pointercal(root.filePath(QStringLiteral("/etc/pointercal")));
    QVERIFY(root.makeDir(QStringLiteral("/etc")) && pointercal.open(QIODevice::WriteOnly));
    pointercal.write("1 0 0 0 1 0 0 0 1");
    pointercal.close();
    qputenv("STANDIN_LOG", standInLog.toLocal8Bit());
    qputenv("PANEL_WATCHDOG_TIMEOUT", "12");
    const QByteArray suitePort = qgetenv("PANEL_RUNTIME_SERVER_PORT");
    qputenv("PANEL_RUNTIME_SERVER_PORT", QByteArray::number(freePort()));   // nobody answers there
    RecordingCommandRunner commands;
    CommandRunner::setInstance(&commands);
    cancelRuntimeRestart();

    const QString logFile = root.filePath(QStringLiteral("/logs/PanelAutoStart/PanelAutoStart.txt"));
    auto starts = [&standInLog] { return readText(standInLog).count(QStringLiteral("start ")); };
    auto failedChecks = [&logFile] {
        return readText(logFile).count(QStringLiteral("Heartbeat and shared memory are both Error!"));
    };
    {
        AutostartProgram program(install.programFolder() + QStringLiteral("/PanelAutoStart"));
        program.setTiming({ 100, 200 });
        program.beforeApplication();
        program.withApplication(*qApp);
        QVERIFY(!program.runtimeStartFailed());

        // Failed checks 2 and 4 restart, the 6th finds a crashed runtime.
        QTRY_VERIFY2_WITH_TIMEOUT(readText(logFile).contains(QStringLiteral("lost PanelRuntime 3 counts, is crash[1]")),
                                  qPrintable(readText(logFile)), scaledMs(180000));
        QCOMPARE(readText(logFile).count(QStringLiteral("heartbeat timeout, restart PanelRuntime!")), 2);
        QVERIFY(PanelAutostartMetaDate::mainWidget()->message().startsWith(QStringLiteral("PanelRuntime trouble!")));
        QTRY_VERIFY_WITH_TIMEOUT(messagePixels() > 200, scaledMs(20000));
        QGuiApplication::primaryScreen()->grabWindow(0).save(QDir::tempPath() + QStringLiteral("/watchdog_trouble.png"));

        // Settled: the pull thread gave up after the last start it made.
        QTRY_VERIFY_WITH_TIMEOUT(readText(logFile).lastIndexOf(QStringLiteral("m_cnt="))
                                     > readText(logFile).lastIndexOf(QStringLiteral("PanelRuntime started")),
                                 StartWaitMs);
        const int settledStarts = starts();
        const int settledChecks = failedChecks();
        QTRY_VERIFY_WITH_TIMEOUT(failedChecks() >= settledChecks + 3, scaledMs(60000));
        QCOMPARE(starts(), settledStarts);
        QCOMPARE(readText(logFile).count(QStringLiteral("heartbeat timeout, restart PanelRuntime!")), 2);

        // The operator leaves the settings panel by Back: with no runtime
        // running, that starts one.
        ConfigPanel *panel = PanelAutostartMetaDate::mainWidget()->configPanel();
        QVERIFY(panel);
        QTRY_VERIFY_WITH_TIMEOUT(panel->backButton()->isVisible(), StartWaitMs);
        QTest::mouseClick(panel->backButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(starts() > settledStarts, StartWaitMs);
        QVERIFY2(!commands.commandLines().contains(QStringLiteral("reboot")), qPrintable(commands.commandLines().join('\n')));
        program.shutDown(0);
    }
    cancelRuntimeRestart();
    CommandRunner::setInstance(nullptr);
    qunsetenv("STANDIN_LOG");
    qunsetenv("PANEL_WATCHDOG_TIMEOUT");
    qputenv("PANEL_RUNTIME_SERVER_PORT", suitePort);
}

int main(int argc, char **argv)
{
    OwnXvfb display("800x480x24");
    if (!display.isRunning()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    tst_SupervisorWatchdog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SupervisorWatchdog.moc"
