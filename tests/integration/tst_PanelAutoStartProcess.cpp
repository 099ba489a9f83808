#include "ClientRemoteCall.h"
#include "DemoProject.h"
#include "FreePort.h"
#include "PanelInstall.h"
#include "PanelRootDir.h"
#include "PeerProcess.h"
#include "ProjectBuilder.h"
#include "SignalProcess.h"
#include "TestTimeScale.h"
#include "UtilsHelper.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <sys/shm.h>

namespace {

// Generous: the suite runs beside whole builds on a busy machine, yet each
// failing step ends well inside the test's own time limit (both grow with
// the run's time scale).
const int StartWaitMs = scaledMs(60000);
// A replacement may take the loader's whole 30 s wait for a start and the
// pull thread's look and second after it: 40 s in all.
const int RestartWaitMs = scaledMs(45000);
// A sanitized supervisor's exit (its leak check included) takes about 1 s
// of CPU: on a machine busy twelve times over, well over ten seconds.
const int SupervisorExitWaitMs = scaledMs(60000);

// The children of `parent` whose program is `name` (from /proc).
QList<qint64> childProcesses(qint64 parent, const QByteArray &name)
{
    QList<qint64> pids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const int open = text.indexOf('(');
        const int close = text.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        // After the name: state, parent.
        if (fields.size() > 1 && fields.at(0) != "Z" && fields.at(1).toLongLong() == parent
            && text.mid(open + 1, close - open - 1) == name.left(15))
            pids.append(pid);
    }
    return pids;
}

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A process that runs (a zombie waiting for its parent counts as ended).
bool running(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const int close = text.lastIndexOf(')');
    return close > 0 && text.mid(close + 2, 1) != "Z";
}

// The process group of a process (0 when it is gone).
qint64 processGroup(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // After the name: state, parent, group.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 2 ? fields.at(2).toLongLong() : 0;
}

// The seven clock words the runtime writes into the supervisor's segment.
QVector<quint16> clockWords()
{
    const int id = UtilsHelper::get_sharememory();
    if (id < 0)
        return {};
    void *memory = ::shmat(id, nullptr, SHM_RDONLY);
    if (memory == reinterpret_cast<void *>(-1))
        return {};
    const auto *words = static_cast<const quint16 *>(memory);
    QVector<quint16> clock(words + 1, words + 8);
    ::shmdt(memory);
    return clock;
}

} // namespace

// The panel as it runs: PanelAutoStart (headless) starts PanelRuntime on the
// demo project, with the demo's simulator as the controller, in a temporary
// root laid out as on a panel.
class tst_PanelAutoStartProcess : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void runsWatchesAndStops();
    void runtimeDyingAtOnceKeepsTheLimit_data();
    void runtimeDyingAtOnceKeepsTheLimit();
    void refusesWithoutPanelRoot();
    void captureEndsWithItsRuntime();

private:
    bool startSupervisor(const QProcessEnvironment &extra = QProcessEnvironment());
    qint64 runtimePid() const;

    std::unique_ptr<PanelRootDir> m_root;
    std::unique_ptr<PanelInstall> m_install;
    std::unique_ptr<QProcess> m_supervisor;
    quint16 m_serverPort = 0;
};

void tst_PanelAutoStartProcess::init()
{
    m_root = std::make_unique<PanelRootDir>();
    m_install = std::make_unique<PanelInstall>(*m_root);
    QVERIFY(m_install->installProgram(QStringLiteral("PanelAutoStart")));
    QVERIFY(m_install->useTestPanelSettings());
    QFile pointercal(m_root->filePath(QStringLiteral("/etc/pointercal")));
    QVERIFY(m_root->makeDir(QStringLiteral("/etc")) && pointercal.open(QIODevice::WriteOnly));
    pointercal.write("1 0 0 0 1 0 0 0 1");
    m_serverPort = freePort();
}

void tst_PanelAutoStartProcess::cleanup()
{
    if (m_supervisor && m_supervisor->state() != QProcess::NotRunning) {
        m_supervisor->kill();
        m_supervisor->waitForFinished(scaledMs(5000));
    }
    m_supervisor.reset();
    UtilsHelper::destroy_sharememory(UtilsHelper::get_sharememory());
    m_install.reset();
    m_root.reset();
}

bool tst_PanelAutoStartProcess::startSupervisor(const QProcessEnvironment &extra)
{
    m_supervisor = std::make_unique<QProcess>();
    m_supervisor->setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PANEL_RUNTIME_SERVER_PORT"), QString::number(m_serverPort));
    env.insert(extra);
    m_supervisor->setProcessEnvironment(env);
    m_supervisor->start(m_install->programFolder() + QStringLiteral("/PanelAutoStart"), QStringList());
    return m_supervisor->waitForStarted(scaledMs(10000));
}

qint64 tst_PanelAutoStartProcess::runtimePid() const
{
    const QList<qint64> pids = childProcesses(m_supervisor->processId(), "PanelRuntime");
    return pids.size() == 1 ? pids.first() : 0;
}

void tst_PanelAutoStartProcess::runsWatchesAndStops()
{
    // The demo project, its controller on a port of this run's own.
    const quint16 controllerPort = freePort();
    QString error;
    QVERIFY2(buildDemoProject(QStringLiteral(PANEL_DEMO_DESCRIPTION), m_install->projectFolder(), controllerPort, &error),
             qPrintable(error));
    QVERIFY(m_install->installProgram(QStringLiteral("PanelRuntime")));
    QVERIFY(m_install->linkPlugin(QStringLiteral("libVelantraUDRuntime.so")));
    PeerProcess simulator(PeerProcess::testProgram(QStringLiteral("ModbusSimulator")),
                          { QStringLiteral("--tcp"), QString::number(controllerPort) });
    QVERIFY2(simulator.start(), qPrintable(simulator.errorString()));

    QTemporaryFile sentinel(QDir::tempPath() + QStringLiteral("/panel-host-sentinel-XXXXXX"));
    QVERIFY(sentinel.open());
    QFile panelTemp(m_root->filePath(QStringLiteral("/tmp/leftover.txt")));
    QVERIFY(m_root->makeDir(QStringLiteral("/tmp")) && panelTemp.open(QIODevice::WriteOnly));
    panelTemp.close();

    QVERIFY(startSupervisor());
    QTRY_VERIFY_WITH_TIMEOUT(runtimePid() != 0, StartWaitMs);
    const qint64 firstRuntime = runtimePid();
    // The runtime's temporary files went before it started; the host's stay.
    QVERIFY(!panelTemp.exists());
    QVERIFY(QFile::exists(sentinel.fileName()));

    // The runtime writes its clock into the supervisor's segment, once a second.
    QTRY_VERIFY_WITH_TIMEOUT(clockWords().value(0) == QDate::currentDate().year(), StartWaitMs);
    const quint16 second = clockWords().value(5);
    QTRY_VERIFY_WITH_TIMEOUT(clockWords().value(5) != second, scaledMs(5000));

    // Its runtime server: on 127.0.0.1 only.
    const ClientRemoteCall client(m_serverPort, 2000);
    QTRY_VERIFY_WITH_TIMEOUT(client.checkRuntimeStatus(), StartWaitMs);
    QCOMPARE(client.passthroughRequest(4, true), 4);
    QTcpSocket elsewhere;
    elsewhere.connectToHost(QHostAddress(QStringLiteral("127.0.0.2")), m_serverPort);
    QVERIFY(!elsewhere.waitForConnected(2000) || !elsewhere.waitForReadyRead(500));
    QVERIFY(elsewhere.state() != QAbstractSocket::ConnectedState || elsewhere.bytesAvailable() == 0);

    // A runtime that dies is back, as another process, once the supervisor
    // is up (its long-press window of start-up is over and the update server
    // with the pull thread exists). On a quiet machine within 3 s (the pull
    // thread looks every 100 ms); a loaded one only delays the start itself,
    // so the check waits for the process, not for a time.
    const QString logFile = m_root->filePath(QStringLiteral("/logs/PanelAutoStart/PanelAutoStart.txt"));
    QTRY_VERIFY_WITH_TIMEOUT(readText(logFile).contains(QStringLiteral("new PullRuntimeThread")), StartWaitMs);
    QVERIFY(signalProcess(firstRuntime, SIGKILL));
    QElapsedTimer back;
    back.start();
    QTRY_VERIFY2_WITH_TIMEOUT(runtimePid() != 0 && runtimePid() != firstRuntime, qPrintable(readText(logFile)),
                              RestartWaitMs);
    qInfo("runtime back after %lld ms", static_cast<long long>(back.elapsed()));
    // Brought back by the pull thread once, not by a loop of attempts.
    QCOMPARE(readText(logFile).count(QStringLiteral("PullRuntimeThread,pullup m_runtime")), 1);
    const qint64 secondRuntime = runtimePid();

    // SIGTERM: the shut-down order runs; no runtime, no segment stays.
    m_supervisor->terminate();
    QVERIFY(m_supervisor->waitForFinished(SupervisorExitWaitMs));
    QCOMPARE(m_supervisor->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_supervisor->exitCode(), 0);
    QVERIFY(::kill(pid_t(secondRuntime), 0) != 0);
    QVERIFY(UtilsHelper::get_sharememory() < 0);
    QVERIFY(QFile::exists(sentinel.fileName()));
    const QString log = readText(logFile);
    QVERIFY2(log.contains(QStringLiteral("PullRuntimeThread,pullup m_runtime")), qPrintable(log));
}

void tst_PanelAutoStartProcess::runtimeDyingAtOnceKeepsTheLimit_data()
{
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("restarts");
    QTest::addColumn<QString>("settled");

    QTest::newRow("dies at once") << 1 << 4 << QStringLiteral("m_cnt=4!!!");
    // A damaged project would be refused again: told at once, never restarted.
    QTest::newRow("refuses the project") << 3 << 0 << QStringLiteral("main widget shows: PanelRuntime trouble!");
}

void tst_PanelAutoStartProcess::runtimeDyingAtOnceKeepsTheLimit()
{
    QFETCH(int, exitCode);
    QFETCH(int, restarts);
    QFETCH(QString, settled);
    // A script, not a program: it ends within the pull thread's second even
    // on a busy machine.
    QVERIFY(m_install->installScript(QStringLiteral("PanelRuntime"),
                                     "echo \"start $$\" >> \"$STANDIN_LOG\"\nexit " + QByteArray::number(exitCode) + "\n"));
    QFile database(m_install->projectFolder() + QStringLiteral("/runtime.db"));
    QVERIFY(database.open(QIODevice::WriteOnly));
    database.close();
    const QString standInLog = m_root->filePath(QStringLiteral("/standin.log"));
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("STANDIN_LOG"), standInLog);
    QVERIFY(startSupervisor(extra));
    const QString logFile = m_root->filePath(QStringLiteral("/logs/PanelAutoStart/PanelAutoStart.txt"));
    auto attempts = [&] { return readText(logFile).count(QStringLiteral("PullRuntimeThread,pullup m_runtime")); };
    QTRY_VERIFY2_WITH_TIMEOUT(readText(logFile).contains(settled), qPrintable(readText(logFile) + readText(standInLog)),
                              StartWaitMs);
    // Settled: the pull thread is up and idle, the last runtime has ended.
    QTRY_VERIFY_WITH_TIMEOUT(readText(logFile).contains(QStringLiteral("new PullRuntimeThread"))
                                 && readText(standInLog).count(QStringLiteral("start ")) == restarts + 1,
                             StartWaitMs);
    QTest::qWait(scaledMs(2500));
    QCOMPARE(attempts(), restarts);
    QCOMPARE(readText(standInLog).count(QStringLiteral("start ")), restarts + 1);
    m_supervisor->terminate();
    QVERIFY(m_supervisor->waitForFinished(SupervisorExitWaitMs));
    QCOMPARE(m_supervisor->exitCode(), 0);
}

// A host build never works on the PC's own /tmp, /logs or /etc.
void tst_PanelAutoStartProcess::refusesWithoutPanelRoot()
{
    QProcess supervisor;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("PANEL_ROOT"));
    supervisor.setProcessEnvironment(env);
    supervisor.start(m_install->programFolder() + QStringLiteral("/PanelAutoStart"), QStringList());
    QVERIFY(supervisor.waitForFinished(SupervisorExitWaitMs));
    QCOMPARE(supervisor.exitCode(), 2);
    QVERIFY(supervisor.readAllStandardError().contains("PANEL_ROOT"));
    QVERIFY(!QFile::exists(m_root->filePath(QStringLiteral("/logs"))));
}

// A runtime whose start-up job starts a packet capture (a stand-in tool that
// starts a child in its group and, the first time, one that leaves it for a
// session of its own, and notes them), killed with SIGKILL: nothing of the capture is
// left once the supervisor has a new runtime. The tool and its group end
// with the runtime by themselves; what left the group is found only by the
// supervisor's sweep, which says so. The new runtime's capture ends when the
// supervisor stops.
void tst_PanelAutoStartProcess::captureEndsWithItsRuntime()
{
    const QJsonObject description{
        { "project", QJsonObject{ { "settings", QJsonArray{ QJsonValue(QJsonArray{ "NewVersion", "1.4.0.76" }) } },
                                  { "screens", QJsonArray{ 1 } },
                                  { "jobIds", QJsonArray{ 5 } },
                                  { "scriptEngines", QJsonObject{ { "Capture", 0 } } },
                                  { "events", QJsonArray{ QJsonObject{ { "kind", -1 }, { "object", 5 },
                                                                       { "signal", "triggered()" },
                                                                       { "slot", "script_Capture" } } } } } },
        { "screens", QJsonArray{ QJsonObject{ { "id", 1 } } } },
        { "jobs", QJsonArray{ QJsonObject{ { "type", 12 }, { "id", 5 }, { "parameters", "" } } } },
        { "scripts", QJsonObject{ { "Capture", "function Capture() {\n    Panelruntime.JS_GetTCPData(502, 60);\n}" } } },
    };
    QString error;
    QVERIFY2(ProjectBuilder().build(description, m_install->projectFolder(), &error), qPrintable(error));
    QVERIFY(m_install->installProgram(QStringLiteral("PanelRuntime")));
    QVERIFY(m_install->linkPlugin(QStringLiteral("libVelantraUDRuntime.so")));
    const QString tool = m_root->filePath(QStringLiteral("/home/velantra/tcpdump"));
    QVERIFY(m_root->writeFile(QStringLiteral("/home/velantra/tcpdump"),
                              "#!/bin/sh\nsleep 600 &\nline=\"$$ $!\"\n"
                              "if [ ! -e \"$0.pids\" ]; then setsid sleep 600 & line=\"$line $!\"; fi\n"
                              "echo \"$line\" >> \"$0.pids\"\nwait\n"));
    QVERIFY(QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // The captures so far, each the tool's and its child's process ids, the
    // first one's escaped child's after them.
    const auto captures = [&tool] {
        QList<QList<qint64>> lines;
        for (const QString &line : readText(tool + QStringLiteral(".pids")).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            QList<qint64> pids;
            for (const QString &pid : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                pids.append(pid.toLongLong());
            lines.append(pids);
        }
        return lines;
    };
    const auto anyRunning = [](const QList<qint64> &pids) {
        return std::any_of(pids.cbegin(), pids.cend(), running);
    };
    // Whatever a failing step leaves is not left to the tests beside this
    // one (only the tool's processes: a process id may have been reused).
    const auto leftovers = qScopeGuard([&captures, &tool] {
        for (const QList<qint64> &capture : captures()) {
            for (const qint64 pid : capture) {
                const QString command = readText(QStringLiteral("/proc/%1/cmdline").arg(pid));
                if (running(pid) && (command.contains(tool) || command == QLatin1String("sleep\0" "600\0", 10)))
                    signalProcess(pid, SIGKILL);
            }
        }
    });

    QVERIFY(startSupervisor());
    const QString logFile = m_root->filePath(QStringLiteral("/logs/PanelAutoStart/PanelAutoStart.txt"));
    QTRY_VERIFY_WITH_TIMEOUT(runtimePid() != 0 && captures().size() == 1, StartWaitMs);
    const QList<qint64> first = captures().first();
    QCOMPARE(first.size(), 3);
    QVERIFY(running(first.at(0)) && running(first.at(1)));
    // The escaped child has left the tool's group once it leads its own.
    QTRY_VERIFY_WITH_TIMEOUT(processGroup(first.at(2)) == first.at(2), StartWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(readText(logFile).contains(QStringLiteral("new PullRuntimeThread")), StartWaitMs);
    const qint64 killed = runtimePid();
    QVERIFY(signalProcess(killed, SIGKILL));
    QTRY_VERIFY_WITH_TIMEOUT(!anyRunning(first.mid(0, 2)), RestartWaitMs);
    QTRY_VERIFY2_WITH_TIMEOUT(runtimePid() != 0 && runtimePid() != killed, qPrintable(readText(logFile)),
                              RestartWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!anyRunning(first), scaledMs(5000));
    QVERIFY2(readText(logFile).contains(QStringLiteral("process(es) PanelRuntime left running")),
             qPrintable(readText(logFile)));

    // The new runtime's capture ends with it.
    QTRY_COMPARE_WITH_TIMEOUT(captures().size(), 2, StartWaitMs);
    const QList<qint64> second = captures().at(1);
    QCOMPARE(second.size(), 2);
    m_supervisor->terminate();
    QVERIFY(m_supervisor->waitForFinished(SupervisorExitWaitMs));
    QCOMPARE(m_supervisor->exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!anyRunning(second), scaledMs(5000));
}

QTEST_GUILESS_MAIN(tst_PanelAutoStartProcess)
#include "tst_PanelAutoStartProcess.moc"
