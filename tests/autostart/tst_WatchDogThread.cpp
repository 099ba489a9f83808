#include "HMILoader.h"
#include "PRO_HMIServer.h"
#include "PanelAutostartMetaDate.h"
#include "PanelInstall.h"
#include "PeerProcess.h"
#include "PanelRootDir.h"
#include "RecordingCommandRunner.h"
#include "RuntimeRestart.h"
#include "RuntimeSettings.h"
#include "RuntimeWatchState.h"
#include "SignalProcess.h"
#include "SupervisorEvents.h"
#include "SupervisorSegment.h"
#include "TLoger.h"
#include "UpdateServerState.h"
#include "WatchDogThread.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes a moving clock into the seconds word of the supervisor's segment, as
// the runtime's status thread does from its own process.
const char *const ClockScript = R"PY(
import struct, sys, sysv_ipc, time
key = sysv_ipc.ftok(sys.argv[1], ord("P"), True)
memory = sysv_ipc.SharedMemory(key)
print("ready", flush=True)
tick = 0
while True:
    tick = (tick + 1) % 60
    memory.write(struct.pack("<H", tick), 12)
    time.sleep(0.2)
)PY";

// Records the supervisor events that reach the update server, as text.
class EventRecorder : public QObject
{
public:
    QStringList events;
    int checkIndex = 0;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == SupervisorEvents::heartbeatTimeout())
            events << QStringLiteral("%1:restart").arg(checkIndex);
        else if (event->type() == SupervisorEvents::runtimeCrashed())
            events << QStringLiteral("%1:crash").arg(checkIndex);
        else
            return QObject::event(event);
        return true;
    }
};

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The watchdog feeding and the check of the runtime's two signs of life, on a
// file that plays the watchdog device and a stand-in for the runtime.
class tst_WatchDogThread : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void checksDecideByBothSigns_data();
    void checksDecideByBothSigns();
    void threadWatchesAnotherProcessClock_data();
    void threadWatchesAnotherProcessClock();
    void deviceFedAtCappedPeriodAndClosed();
    void withoutDeviceOrMonitorNothingIsFed_data();
    void withoutDeviceOrMonitorNothingIsFed();
    void hungRuntimeIsRestarted();
    void periodFollowsTheTimeoutInForce_data();
    void periodFollowsTheTimeoutInForce();
    void exitEndsTheThreadBeforeStaticsAndLeavesDeviceArmed();

private:
    QString log() const { return QString::fromUtf8(readAll(m_root->filePath(QStringLiteral("/logs/wd.txt")))); }
    QString device() const { return m_root->filePath(QStringLiteral("/dev/watchdog")); }

    std::unique_ptr<PanelRootDir> m_root;
    std::unique_ptr<PanelInstall> m_install;
    std::unique_ptr<TLoger> m_logger;
    RecordingCommandRunner m_commands;
};

void tst_WatchDogThread::initTestCase()
{
    SupervisorEvents::registerAll();
}

void tst_WatchDogThread::init()
{
    m_root = std::make_unique<PanelRootDir>();
    m_install = std::make_unique<PanelInstall>(*m_root);
    QFile database(m_install->projectFolder() + QStringLiteral("/runtime.db"));
    QVERIFY(database.open(QIODevice::WriteOnly));
    database.close();
    RuntimeSettings::setSystemSettingsFolder(m_install->programFolder());
    QVERIFY(m_root->makeDir(QStringLiteral("/logs")));
    m_logger = std::make_unique<TLoger>(m_root->filePath(QStringLiteral("/logs/wd.txt")));
    PanelAutostartMetaDate::setLogger(m_logger.get());
    RuntimeWatchState::reset();
    RuntimeWatchState::setAskedToStart(true);
    UpdateServerState::setGzmod(0);
    m_commands.clear();
    CommandRunner::setInstance(&m_commands);
    qputenv("PANEL_WATCHDOG_TIMEOUT", "2");
}

void tst_WatchDogThread::cleanup()
{
    CommandRunner::setInstance(nullptr);
    qunsetenv("PANEL_WATCHDOG_TIMEOUT");
    UpdateServerState::setGzmod(0);
    RuntimeWatchState::reset();
    PanelAutostartMetaDate::setLogger(nullptr);
    RuntimeSettings::releaseSystemSettings();
    m_logger.reset();
    m_install.reset();
    m_root.reset();
}

void tst_WatchDogThread::checksDecideByBothSigns_data()
{
    QTest::addColumn<bool>("answers");
    QTest::addColumn<bool>("clockMoves");
    QTest::addColumn<bool>("crashed");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("expected");

    QTest::newRow("both gone, hung") << false << false << false << QString() << "2:restart 4:restart 6:restart 8:restart";
    QTest::newRow("both gone, crashed") << false << false << true << QString() << "2:restart 4:restart 6:crash 8:crash";
    QTest::newRow("clock without answers") << false << true << false << QString() << "";
    QTest::newRow("answers without clock") << true << false << false << QString() << "";
    QTest::newRow("transfer busy") << false << false << false << "gzmod" << "";
    QTest::newRow("never asked to start") << false << false << false << "never started" << "";
    QTest::newRow("no project") << false << false << false << "no database" << "";
    QTest::newRow("monitor off") << false << false << false << "monitor off" << "";
    QTest::newRow("runtime being replaced") << false << false << false << "replacing" << "";
    // Just started, no sign of life yet: loading, not hung, for a while.
    QTest::newRow("fresh runtime") << false << false << false << "fresh" << "";
    QTest::newRow("fresh runtime, grace over") << false << false << false << "fresh, grace over"
                                               << "4:restart 6:restart 8:restart";
    // One that died at once counts as it is.
    QTest::newRow("fresh runtime died") << false << false << false << "fresh, died"
                                        << "2:restart 4:restart 6:restart 8:restart";
}

void tst_WatchDogThread::checksDecideByBothSigns()
{
    QFETCH(bool, answers);
    QFETCH(bool, clockMoves);
    QFETCH(bool, crashed);
    QFETCH(QString, condition);
    QFETCH(QString, expected);

    RuntimeWatchState::setLastExitCrashed(crashed);
    if (condition == QLatin1String("gzmod"))
        UpdateServerState::setGzmod(1);
    if (condition == QLatin1String("never started"))
        RuntimeWatchState::setAskedToStart(false);
    if (condition == QLatin1String("no database"))
        QVERIFY(QFile::remove(m_install->projectFolder() + QStringLiteral("/runtime.db")));
    if (condition == QLatin1String("monitor off"))
        RuntimeSettings::setValue("/test/MonitorRuntime", false);
    if (condition == QLatin1String("replacing"))
        RuntimeWatchState::setReplacing(true);

    EventRecorder server;
    WatchDogThread watchdog(&server, -1);
    watchdog.setAnswerProbe([answers] { return answers; });
    watchdog.noteHeartbeatWord(7);   // the runtime's clock as last seen alive
    for (int check = 1; check <= 8; ++check) {
        server.checkIndex = check;
        if (check == 1 && condition.startsWith(QLatin1String("fresh"))) {
            RuntimeWatchState::noteStarted();
            RuntimeWatchState::setRunning(!condition.endsWith(QLatin1String("died")));
            if (condition.endsWith(QLatin1String("grace over")))
                watchdog.setStartGrace(50);
        }
        if (check == 3 && condition.endsWith(QLatin1String("grace over")))
            QTest::qWait(100);
        watchdog.noteHeartbeatWord(clockMoves ? quint16(check) : quint16(7));
        watchdog.checkRuntimeHeartbeat();
        QCoreApplication::sendPostedEvents(&server);
    }
    QCOMPARE(server.events.join(QLatin1Char(' ')), expected);
    if (crashed)
        QVERIFY2(log().contains(QStringLiteral("lost PanelRuntime 3 counts, is crash[1]")), qPrintable(log()));
    if (clockMoves)
        QVERIFY(log().contains(QStringLiteral("Heartbeat is Error,shared memory is ok!")));
    if (answers)
        QVERIFY(log().contains(QStringLiteral("Heartbeat is ok,shared memory is Error!")));
    if (clockMoves || answers || (!condition.isEmpty() && expected.isEmpty()))
        QCOMPARE(watchdog.failureCount(), 0);
}

void tst_WatchDogThread::threadWatchesAnotherProcessClock_data()
{
    QTest::addColumn<bool>("clock");
    QTest::addColumn<bool>("answers");

    QTest::newRow("clock without answers") << true << false;
    QTest::newRow("answers without clock") << false << true;
    QTest::newRow("neither") << false << false;
}

void tst_WatchDogThread::threadWatchesAnotherProcessClock()
{
    QFETCH(bool, clock);
    QFETCH(bool, answers);

    SupervisorSegment segment(m_logger.get());
    QVERIFY(segment.isAttached());
    QProcess writer;
    if (clock) {
        writer.start(QStringLiteral("/usr/bin/python3"), { QStringLiteral("-c"), QString::fromLatin1(ClockScript), m_root->path() });
        QVERIFY(writer.waitForReadyRead(15000));
        QVERIFY(writer.readAll().startsWith("ready"));
    }

    EventRecorder server;
    std::atomic<int> calls{ 0 };
    WatchDogThread watchdog(&server, segment.id());
    watchdog.setAnswerProbe([answers, &calls] { ++calls; return answers; });
    watchdog.startWatching();
    // A check a second (time-out 2 s); the first sees the clock as moved, so
    // seven cover the restart decisions and the crash check.
    QTRY_VERIFY_WITH_TIMEOUT(calls >= 7, 60000);
    watchdog.stopWatching();
    writer.kill();
    writer.waitForFinished(5000);
    QCoreApplication::sendPostedEvents(&server);

    if (clock || answers) {
        QVERIFY2(server.events.isEmpty(), qPrintable(server.events.join(QLatin1Char(' '))));
        // A writer held up past a check on a loaded machine costs that one
        // check; only two missed in a row would restart the runtime.
        QVERIFY(watchdog.failureCount() < 2);
    } else {
        QVERIFY2(server.events.size() >= 3, qPrintable(server.events.join(QLatin1Char(' '))));
    }
}

void tst_WatchDogThread::deviceFedAtCappedPeriodAndClosed()
{
    // The driver keeps 4 s of the 20 asked: the period follows what it keeps.
    qputenv("PANEL_WATCHDOG_TIMEOUT", "4");
    EventRecorder server;
    WatchDogThread watchdog(&server, -1);
    watchdog.setAnswerProbe([] { return true; });
    watchdog.startWatching();
    QTRY_COMPARE_WITH_TIMEOUT(watchdog.feedingPeriod(), 2, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(readAll(device()).size() >= 2, 15000);
    QVERIFY(readAll(device()).size() <= 3);   // one feed per 2 s, not faster
    watchdog.stopWatching();

    const QByteArray fed = readAll(device());
    QVERIFY(fed.endsWith('V'));
    QCOMPARE(fed.count('V'), 1);
    QCOMPARE(fed.count('\0'), fed.size() - 1);
    QVERIFY(log().contains(QStringLiteral("out WatchDogThread::run")));
    QVERIFY(m_commands.commandLines().isEmpty());
}

void tst_WatchDogThread::withoutDeviceOrMonitorNothingIsFed_data()
{
    QTest::addColumn<bool>("monitor");
    QTest::addColumn<bool>("deviceThere");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QString>("logged");

    QTest::newRow("no device") << true << false << QStringList { QStringLiteral("reboot") }
                               << "open WatchDog failed then return";
    QTest::newRow("monitor off") << false << true << QStringList() << "";
    // Not even tried: no reboot for a device that is missing.
    QTest::newRow("monitor off, no device") << false << false << QStringList() << "";
}

void tst_WatchDogThread::withoutDeviceOrMonitorNothingIsFed()
{
    QFETCH(bool, monitor);
    QFETCH(bool, deviceThere);
    QFETCH(QStringList, commands);
    QFETCH(QString, logged);

    RuntimeSettings::setValue("/test/MonitorRuntime", monitor);
    if (!deviceThere)
        QVERIFY(QFile::remove(device()));

    EventRecorder server;
    WatchDogThread watchdog(&server, -1);
    watchdog.startWatching();
    // It ends by itself; before its checks it reads the runtime's version out
    // of the whole program file, which beside a full test run took 30 s.
    QVERIFY2(watchdog.wait(60000), "the watchdog thread went on without a device or a runtime to watch");
    QCOMPARE(m_commands.commandLines(), commands);
    QCOMPARE(watchdog.feedingPeriod(), 0);
    if (!logged.isEmpty())
        QVERIFY2(log().contains(logged), qPrintable(log()));
    else
        QVERIFY2(!log().contains(QStringLiteral("open WatchDog failed")), qPrintable(log()));
    if (deviceThere)
        QVERIFY(readAll(device()).isEmpty());
}

// The whole road: a stand-in runtime writing its clock, the loader and the
// update server; a stopped runtime (SIGSTOP) is replaced by a new one.
void tst_WatchDogThread::hungRuntimeIsRestarted()
{
    qputenv("PANEL_WATCHDOG_TIMEOUT", "4");   // feeding period h = 2 s
    QVERIFY(m_install->installProgram(QStringLiteral("PanelRuntimeStandIn"), QStringLiteral("PanelRuntime")));
    SupervisorSegment segment(m_logger.get());
    QVERIFY(segment.isAttached());
    const QString standInLog = m_root->filePath(QStringLiteral("/standin.log"));
    auto starts = [&standInLog] {
        return QString::fromUtf8(readAll(standInLog)).split(QLatin1Char('\n')).filter(QStringLiteral("start ")).size();
    };
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("STANDIN_LOG"), standInLog);
    env.insert(QStringLiteral("STANDIN_CLOCK"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    cancelRuntimeRestart();
    {
        HMILoader loader;
        loader.setProgramFolder(m_install->programFolder());
        loader.setEnvironment(env);
        PanelAutostartMetaDate::setHmiLoader(&loader);
        PRO_HMIServer server(nullptr);
        QVERIFY(loader.start(false, false));
        const quint16 first = segment.word(6);
        QTRY_VERIFY_WITH_TIMEOUT(segment.word(6) != first, 20000);

        WatchDogThread watchdog(&server, segment.id());
        watchdog.setAnswerProbe([] { return false; });   // the clock is the only sign here
        watchdog.startWatching();
        QTest::qWait(5000);   // two checks or more with the clock moving
        QCOMPARE(starts(), 1);

        QVERIFY(signalProcess(loader.processId(), SIGSTOP));
        QElapsedTimer clock;
        clock.start();
        QTRY_VERIFY_WITH_TIMEOUT(starts() == 2 && loader.isRunning(), 90000);
        const quint16 now = segment.word(6);
        QTRY_VERIFY_WITH_TIMEOUT(segment.word(6) != now, 20000);
        qInfo("a stopped runtime replaced by a moving one in %lld ms (goal 3h + 13 s = 19 s)", clock.elapsed());
        QVERIFY(log().contains(QStringLiteral("Heartbeat and shared memory are both Error!")));
        // The checks made while the stopped one was being killed restart
        // nothing more: the new runtime stays, over three checks.
        QTest::qWait(3 * 2000 + 1000);
        QCOMPARE(starts(), 2);
        QCOMPARE(log().count(QStringLiteral("heartbeat timeout, restart PanelRuntime!")), 1);
        QVERIFY(!log().contains(QStringLiteral("PanelRuntime trouble!")));
        watchdog.stopWatching();
        loader.stop();
        PanelAutostartMetaDate::setHmiLoader(nullptr);
    }
    cancelRuntimeRestart();
}

void tst_WatchDogThread::periodFollowsTheTimeoutInForce_data()
{
    QTest::addColumn<QByteArray>("cap");
    QTest::addColumn<bool>("fifo");
    QTest::addColumn<int>("period");

    // Asked 20 s: half of what the driver keeps, never below a second.
    QTest::newRow("no cap") << QByteArray() << false << 10;
    QTest::newRow("cap above the asked") << QByteArray("30") << false << 10;
    QTest::newRow("cap 3") << QByteArray("3") << false << 1;
    QTest::newRow("cap 1") << QByteArray("1") << false << 1;
    QTest::newRow("cap 1, FIFO") << QByteArray("1") << true << 1;
}

void tst_WatchDogThread::periodFollowsTheTimeoutInForce()
{
    QFETCH(QByteArray, cap);
    QFETCH(bool, fifo);
    QFETCH(int, period);

    if (cap.isEmpty())
        qunsetenv("PANEL_WATCHDOG_TIMEOUT");
    else
        qputenv("PANEL_WATCHDOG_TIMEOUT", cap);
    // A FIFO nobody reads must not stall the feeding; read here, it shows the bytes.
    int reader = -1;
    if (fifo) {
        QVERIFY(QFile::remove(device()));
        QCOMPARE(::mkfifo(QFile::encodeName(device()).constData(), 0600), 0);
        reader = ::open(QFile::encodeName(device()).constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(reader >= 0);
    }
    EventRecorder server;
    WatchDogThread watchdog(&server, -1);
    watchdog.setAnswerProbe([] { return true; });
    watchdog.startWatching();
    QTRY_COMPARE_WITH_TIMEOUT(watchdog.feedingPeriod(), period, 15000);
    // All the device took so far: read off the FIFO, or the whole plain file.
    QByteArray fed;
    auto take = [&fed, reader, this] {
        if (reader < 0)
            return fed = readAll(device());
        char buffer[256];
        ssize_t got = 0;
        while ((got = ::read(reader, buffer, sizeof buffer)) > 0)
            fed.append(buffer, int(got));
        return fed;
    };
    if (period == 1) {
        // A one-second period feeds about once a second, not in a spin.
        QElapsedTimer clock;
        clock.start();
        QTRY_VERIFY_WITH_TIMEOUT(take().size() >= 3, 15000);
        QVERIFY2(fed.size() <= clock.elapsed() / 1000 + 2, fed.toHex().constData());
    }
    watchdog.stopWatching();
    take();
    if (reader >= 0)
        ::close(reader);
    QVERIFY2(fed.endsWith('V'), fed.toHex().constData());
    QCOMPARE(fed.count('V'), 1);
}

// Qt ends the supervisor with exit() when its display connection breaks:
// the thread, which reads the settings' statics, must be gone before they
// are destroyed, and the board's watchdog stays armed as after a crash.
void tst_WatchDogThread::exitEndsTheThreadBeforeStaticsAndLeavesDeviceArmed()
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(PeerProcess::testProgram(QStringLiteral("WatchdogExitChild")), { m_install->programFolder() });
    QVERIFY2(child.waitForStarted(10000), qPrintable(child.errorString()));
    QVERIFY2(child.waitForFinished(60000), "the child did not end within 60 s");
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QVERIFY2(out.contains(QStringLiteral("fed: 1")), qPrintable(out));
    QVERIFY2(out.contains(QStringLiteral("statics: thread ended")), qPrintable(out));
    const QByteArray fed = readAll(device());
    QVERIFY(!fed.isEmpty());
    QVERIFY2(!fed.contains('V'), fed.toHex().constData());
}

QTEST_MAIN(tst_WatchDogThread)
#include "tst_WatchDogThread.moc"
