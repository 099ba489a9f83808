#include "DlgLoader.h"
#include "HMIMetaInfo.h"
#include "HMILoader.h"
#include "PRO_HMIServer.h"
#include "PanelAutostartMetaDate.h"
#include "PanelInstall.h"
#include "PanelRootDir.h"
#include "RuntimeRestart.h"
#include "RuntimeSettings.h"
#include "RuntimeWatchState.h"
#include "SupervisorEvents.h"
#include "ServerAutoRun.h"
#include "TLoger.h"
#include "UpdateServerState.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QtTest>

namespace {

QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList startLines(const QString &path)
{
    return readLines(path).filter(QRegularExpression(QStringLiteral("^start ")));
}

// A runtime that reports its start as the stand-in does and ends at once
// with `code`, quickly enough even on a busy machine.
QByteArray dyingRuntime(int code)
{
    return "echo \"start $$ $*\" >> \"$STANDIN_LOG\"\nexit " + QByteArray::number(code) + "\n";
}

// Counts the restart events that reach the update server; with a delay it
// holds each one up as a busy machine does.
class RestartCounter : public QObject
{
public:
    int count = 0;
    int delayMs = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == SupervisorEvents::plainRestart()) {
            ++count;
            QThread::msleep(ulong(delayMs));
        }
        return false;
    }
};

} // namespace

// The loader with a stand-in PanelRuntime beside the supervisor in a
// temporary root: how it starts, stops and is brought back.
class tst_HMILoader : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startsWithExactArguments();
    void ignoringTerminateIsKilled();
    void exitingAtOnceGetsFourRestarts_data();
    void exitingAtOnceGetsFourRestarts();
    void refusedProjectIsNotRestarted();
    void requestWhileRunningWaitsForTheStop();
    void nothingStartsWithoutDatabase();
    void loaderDialogMarksTheSupervisorBusy();
    void exitKindIsPublished_data();
    void exitKindIsPublished();
    void runtimeTakesThePanelZone_data();
    void runtimeTakesThePanelZone();

private:
    void startServer();

    std::unique_ptr<PanelRootDir> m_root;
    std::unique_ptr<PanelInstall> m_install;
    std::unique_ptr<TLoger> m_logger;
    std::unique_ptr<HMILoader> m_loader;
    std::unique_ptr<PRO_HMIServer> m_server;
    RestartCounter m_restarts;
    QString m_standInLog;
};

void tst_HMILoader::init()
{
    m_root = std::make_unique<PanelRootDir>();
    m_install = std::make_unique<PanelInstall>(*m_root);
    QVERIFY(m_install->installProgram(QStringLiteral("PanelRuntimeStandIn"), QStringLiteral("PanelRuntime")));
    QFile database(m_install->projectFolder() + QStringLiteral("/runtime.db"));
    QVERIFY(database.open(QIODevice::WriteOnly));
    database.close();
    RuntimeSettings::setSystemSettingsFolder(m_install->programFolder());
    QVERIFY(m_root->makeDir(QStringLiteral("/logs/PanelAutoStart")));
    m_logger = std::make_unique<TLoger>(m_root->filePath(QStringLiteral("/logs/PanelAutoStart/PanelAutoStart.txt")));
    PanelAutostartMetaDate::setLogger(m_logger.get());
    m_standInLog = m_root->filePath(QStringLiteral("/standin.log"));
    m_loader = std::make_unique<HMILoader>();
    m_loader->setProgramFolder(m_install->programFolder());
    PanelAutostartMetaDate::setHmiLoader(m_loader.get());
    cancelRuntimeRestart();
}

void tst_HMILoader::cleanup()
{
    m_server.reset();
    m_loader.reset();
    PanelAutostartMetaDate::release();
    m_logger.reset();
    cancelRuntimeRestart();
    m_install.reset();
    m_root.reset();
}

void tst_HMILoader::startServer()
{
    m_server = std::make_unique<PRO_HMIServer>(nullptr);
    PanelAutostartMetaDate::setProHmiServer(m_server.get());
    m_restarts.count = 0;
    m_restarts.delayMs = 0;
    m_server->installEventFilter(&m_restarts);
}

void tst_HMILoader::startsWithExactArguments()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("STANDIN_LOG"), m_standInLog);
    m_loader->setEnvironment(env);
    QSignalSpy started(m_loader.get(), &HMILoader::runtimeStarted);
    QVERIFY(m_loader->start(false, false));
    QVERIFY(!m_loader->neverStarted());
    QCOMPARE(started.count(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(startLines(m_standInLog).size(), 1, 10000);
    const QStringList words = startLines(m_standInLog).first().split(QLatin1Char(' '));
    QCOMPARE(words.mid(2), (QStringList{ QStringLiteral("-d1"), QStringLiteral("-l2") }));
    QCOMPARE(words.at(1).toLongLong(), m_loader->processId());
    QVERIFY(m_loader->isRunning());

    QElapsedTimer timer;
    timer.start();
    m_loader->stop();
    QVERIFY(!m_loader->isRunning());
    QVERIFY(timer.elapsed() < HMILoader::kTerminateWaitMs);
    // An asked-for stop requests nothing.
    QVERIFY(!runtimeRestartRequested());
}

void tst_HMILoader::ignoringTerminateIsKilled()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("STANDIN_LOG"), m_standInLog);
    env.insert(QStringLiteral("STANDIN_MODE"), QStringLiteral("ignore-term"));
    m_loader->setEnvironment(env);
    QVERIFY(m_loader->start(false, false));
    // Its window is up: SIGTERM is ignored from here on. A sanitized Qt
    // program beside a full test run may take well over ten seconds to get
    // there; the loader is not involved yet, so only the test's own limit counts.
    QTRY_VERIFY2_WITH_TIMEOUT(readLines(m_standInLog).filter(QStringLiteral("size ")).size() > 0,
                              "the stand-in never showed its window", 60000);
    QElapsedTimer timer;
    timer.start();
    m_loader->stop();
    const qint64 elapsed = timer.elapsed();
    QVERIFY2(!m_loader->isRunning(), qPrintable(QStringLiteral("still running after a stop of %1 ms").arg(elapsed)));
    // The grace time is a timer and is never cut short; what follows it is
    // bounded by the kill wait, plus whatever a busy machine adds.
    QVERIFY2(elapsed >= HMILoader::kTerminateWaitMs - 100, qPrintable(QString::number(elapsed)));
    QVERIFY2(elapsed < HMILoader::kTerminateWaitMs + HMILoader::kKillWaitMs + 10000, qPrintable(QString::number(elapsed)));
    QCOMPARE(m_loader->lastExitStatus(), QProcess::CrashExit);
    QVERIFY(readLines(m_logger->fileName()).filter(QStringLiteral("HMILoader kill the process")).size() == 1);
}

void tst_HMILoader::exitingAtOnceGetsFourRestarts_data()
{
    QTest::addColumn<int>("handlingDelayMs");
    QTest::newRow("restarts handled at once") << 0;
    // Each restart handled after the pull thread's one-second gap.
    QTest::newRow("restarts handled late") << 1500;
}

void tst_HMILoader::exitingAtOnceGetsFourRestarts()
{
    QFETCH(int, handlingDelayMs);
    QVERIFY(m_install->installScript(QStringLiteral("PanelRuntime"), dyingRuntime(1)));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("STANDIN_LOG"), m_standInLog);
    m_loader->setEnvironment(env);
    startServer();
    m_restarts.delayMs = handlingDelayMs;
    QVERIFY(m_loader->start(false, false));
    const auto gaveUp = [this] {
        return readLines(m_logger->fileName()).filter(QStringLiteral("runtime is running or m_cnt > 3,m_cnt=4!!!")).size();
    };
    QTRY_VERIFY2_WITH_TIMEOUT(gaveUp() == 1, qPrintable(readLines(m_logger->fileName()).join('\n')), 60000);
    // The last attempt's runtime has ended too; then it is left alone: no
    // fifth attempt, the request is cleared.
    QTRY_VERIFY_WITH_TIMEOUT(startLines(m_standInLog).size() == 5 && !m_loader->isRunning(), 20000);
    QTest::qWait(1500);
    QCOMPARE(m_restarts.count, 4);
    QVERIFY(!runtimeRestartRequested());
    QCOMPARE(startLines(m_standInLog).size(), 5);
    QCOMPARE(readLines(m_logger->fileName()).filter(QStringLiteral("PullRuntimeThread,pullup m_runtime")).size(), 4);
    QCOMPARE(gaveUp(), 1);
}

// A runtime that refuses a damaged project would refuse it again: it is
// reported at once and not started again.
void tst_HMILoader::refusedProjectIsNotRestarted()
{
    QVERIFY(m_install->installScript(QStringLiteral("PanelRuntime"),
                                     dyingRuntime(HMILoader::kProjectRefusedExitCode)));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("STANDIN_LOG"), m_standInLog);
    m_loader->setEnvironment(env);
    startServer();
    QSignalSpy refused(m_loader.get(), &HMILoader::projectRefused);
    QVERIFY(m_loader->start(false, false));
    QTRY_COMPARE_WITH_TIMEOUT(refused.count(), 1, 20000);
    QVERIFY(m_loader->projectWasRefused());
    QVERIFY(!runtimeRestartRequested());
    QTest::qWait(1500);
    QCOMPARE(m_restarts.count, 0);
    QCOMPARE(startLines(m_standInLog).size(), 1);
    QCOMPARE(readLines(m_logger->fileName()).filter(QStringLiteral("refused the project as damaged")).size(), 1);
    // A new start (a download, the operator) clears it.
    QVERIFY(m_install->installProgram(QStringLiteral("PanelRuntimeStandIn"), QStringLiteral("PanelRuntime")));
    QVERIFY(m_loader->start(false, false));
    QVERIFY(!m_loader->projectWasRefused());
    m_loader->stop();
}

void tst_HMILoader::requestWhileRunningWaitsForTheStop()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("STANDIN_LOG"), m_standInLog);
    m_loader->setEnvironment(env);
    startServer();
    QVERIFY(m_loader->start(false, false));
    QTRY_VERIFY_WITH_TIMEOUT(readLines(m_standInLog).filter(QStringLiteral("size ")).size() > 0, 10000);
    requestRuntimeRestart();
    QTest::qWait(1500);
    QCOMPARE(m_restarts.count, 0);
    QVERIFY(runtimeRestartRequested());

    m_loader->stop();
    QTRY_COMPARE_WITH_TIMEOUT(m_restarts.count, 1, 5000);
    // The restart started a new runtime and cleared the request.
    QTRY_COMPARE_WITH_TIMEOUT(startLines(m_standInLog).size(), 2, 10000);
    QTRY_VERIFY(m_loader->isRunning());
    QVERIFY(!runtimeRestartRequested());
}

void tst_HMILoader::nothingStartsWithoutDatabase()
{
    QVERIFY(QFile::remove(m_install->projectFolder() + QStringLiteral("/runtime.db")));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("STANDIN_LOG"), m_standInLog);
    m_loader->setEnvironment(env);
    QVERIFY(!m_loader->start(false, false));
    QVERIFY(!m_loader->neverStarted());
    QTest::qWait(300);
    QVERIFY(!m_loader->isRunning());
    QVERIFY(startLines(m_standInLog).isEmpty());
}

// Shown while the PC tool transfers: busy; hidden: not, and when a transfer
// asked for the runtime, a restart with the temporary folder cleared.
void tst_HMILoader::loaderDialogMarksTheSupervisorBusy()
{
    DlgLoader dialog(nullptr);
    dialog.showLoader();
    QVERIFY(dialog.isVisible());
    QCOMPARE(UpdateServerState::gzmod(), 1);
    dialog.setProgress(70);
    dialog.hideLater();
    QCOMPARE(UpdateServerState::gzmod(), 0);
    QVERIFY(dialog.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 3000);
    QCOMPARE(dialog.progress(), 0);
    QVERIFY(!runtimeRestartRequested());

    QFile leftover(m_root->filePath(QStringLiteral("/tmp/project.zip")));
    QVERIFY(m_root->makeDir(QStringLiteral("/tmp")) && leftover.open(QIODevice::WriteOnly));
    leftover.close();
    ServerAutoRun::loadruntime = true;
    dialog.showLoader();
    dialog.hide();
    ServerAutoRun::loadruntime = false;
    QVERIFY(runtimeRestartRequested());
    QVERIFY(!leftover.exists());
    QCOMPARE(UpdateServerState::gzmod(), 0);
    // During a version reduction the supervisor stays busy.
    UpdateServerState::setVersionReduction(true);
    dialog.showLoader();
    dialog.hide();
    UpdateServerState::setVersionReduction(false);
    QCOMPARE(UpdateServerState::gzmod(), 1);
    UpdateServerState::setGzmod(0);
}

void tst_HMILoader::exitKindIsPublished_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("crashed");

    QTest::newRow("normal exit") << "exit" << false;
    QTest::newRow("crash") << "crash" << true;
    // Killed by the stop after SIGTERM went unheeded: the supervisor's own doing.
    QTest::newRow("killed by a stop") << "ignore-term" << false;
}

// What the watchdog thread reads of the runtime, without touching the process.
void tst_HMILoader::exitKindIsPublished()
{
    QFETCH(QString, mode);
    QFETCH(bool, crashed);
    RuntimeWatchState::reset();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("STANDIN_MODE"), mode);
    env.insert(QStringLiteral("STANDIN_LOG"), m_standInLog);
    m_loader->setEnvironment(env);
    QVERIFY(m_loader->start(false, false));
    QVERIFY(RuntimeWatchState::askedToStart());
    QVERIFY(!RuntimeWatchState::replacing());
    if (mode == QLatin1String("ignore-term")) {
        // The stop waits with the event loop running: the watchdog is told meanwhile.
        // Its window is up: SIGTERM is ignored from here on.
        QTRY_VERIFY_WITH_TIMEOUT(readLines(m_standInLog).filter(QStringLiteral("size ")).size() > 0, 30000);
        bool replacingSeen = false;
        QTimer::singleShot(1000, [&replacingSeen] { replacingSeen = RuntimeWatchState::replacing(); });
        m_loader->stop();
        QVERIFY(replacingSeen);
        QVERIFY(!RuntimeWatchState::replacing());
    }
    QTRY_VERIFY_WITH_TIMEOUT(!m_loader->isRunning(), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!RuntimeWatchState::running(), 5000);
    QCOMPARE(RuntimeWatchState::lastExitCrashed(), crashed);
    cancelRuntimeRestart();
}


void tst_HMILoader::runtimeTakesThePanelZone_data()
{
    QTest::addColumn<QString>("projectZone");
    QTest::addColumn<bool>("projectDecides");
    QTest::addColumn<QByteArray>("boardFile");
    QTest::addColumn<int>("eastSeconds");

    QTest::newRow("the project's zone") << "UTC+08:00" << true << QByteArray("export TZ='UTC-05:00'\n") << 8 * 3600;
    QTest::newRow("west, as the page writes it") << "UTC-03:00" << true << QByteArray() << -3 * 3600;
    QTest::newRow("the board's zone") << "UTC+08:00" << false << QByteArray("export TZ='UTC+05:45'\n")
                                      << 5 * 3600 + 45 * 60;
    QTest::newRow("no zone anywhere: UTC") << QString() << false << QByteArray() << 0;
}

// The runtime's local clock keeps the panel's zone (east of UTC positive),
// as it stands at each start: a zone changed while it runs reaches the next
// one.
void tst_HMILoader::runtimeTakesThePanelZone()
{
    QFETCH(QString, projectZone);
    QFETCH(bool, projectDecides);
    QFETCH(QByteArray, boardFile);
    QFETCH(int, eastSeconds);
    HMIMetaInfo::setProjectPath(m_install->projectFolder());
    const QString ini = m_install->projectFolder() + QStringLiteral("/runtime.ini");
    {
        QSettings settings(ini, QSettings::IniFormat);
        if (!projectZone.isEmpty())
            settings.setValue(QStringLiteral("TimeZone"), projectZone);
        settings.setValue(QStringLiteral("TimeZoneEnable"), projectDecides);
    }
    if (!boardFile.isEmpty()) {
        QVERIFY(m_root->makeDir(QStringLiteral("/etc")));
        QFile file(m_root->filePath(QStringLiteral("/etc/timezone")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(boardFile);
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("STANDIN_LOG"), m_standInLog);
    env.insert(QStringLiteral("STANDIN_ZONE"), QStringLiteral("1"));
    // The supervisor's own environment names another zone.
    env.insert(QStringLiteral("TZ"), QStringLiteral("Europe/Berlin"));
    m_loader->setEnvironment(env);
    const auto zones = [this] { return readLines(m_standInLog).filter(QRegularExpression(QStringLiteral("^zone "))); };
    QVERIFY(m_loader->start(false, false));
    QTRY_COMPARE_WITH_TIMEOUT(zones().size(), 1, 10000);
    QCOMPARE(zones().at(0), QStringLiteral("zone %1").arg(eastSeconds));

    {
        QSettings settings(ini, QSettings::IniFormat);
        settings.setValue(QStringLiteral("TimeZone"), QStringLiteral("UTC+01:00"));
        settings.setValue(QStringLiteral("TimeZoneEnable"), true);
    }
    QVERIFY(m_loader->start(false, false));
    QTRY_COMPARE_WITH_TIMEOUT(zones().size(), 2, 10000);
    QCOMPARE(zones().at(1), QStringLiteral("zone 3600"));
    m_loader->stop();
    HMIMetaInfo::setProjectPath(QString());
}

QTEST_MAIN(tst_HMILoader)
#include "tst_HMILoader.moc"
