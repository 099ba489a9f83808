#include "AutostartProgram.h"
#include "ConfigPanel.h"
#include "HMILoader.h"
#include "LoginPage.h"
#include "MainWidget.h"
#include "PRO_HMIServer.h"
#include "PanelAutostartMetaDate.h"
#include "PanelInstall.h"
#include "PanelRootDir.h"
#include "RecordingCommandRunner.h"
#include "RuntimeRestart.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QtTest>

#include <csignal>

namespace {

// A failed QVERIFY leaves only this helper: the test is marked as failed, but its caller goes on.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

} // namespace

// The supervisor brought up in this process, on a temporary root, with short
// long-press times: what it decides at start-up.
class tst_AutostartProgram : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void withoutDatabaseNothingStartsAndMainWidgetShows();
    void projectStartsWithoutCalibration();

private:
    std::unique_ptr<PanelRootDir> m_root;
    std::unique_ptr<PanelInstall> m_install;
    RecordingCommandRunner m_commands;
};

// The install is laid out inside the root, so it is made second and released first. The recorder
// is a member that lives through all tests, hence the clearing of its list.
void tst_AutostartProgram::init()
{
    m_root = std::make_unique<PanelRootDir>();
    m_install = std::make_unique<PanelInstall>(*m_root);
    CommandRunner::setInstance(&m_commands);
    m_commands.clear();
    cancelRuntimeRestart();
}

void tst_AutostartProgram::cleanup()
{
    CommandRunner::setInstance(nullptr);
    cancelRuntimeRestart();
    m_install.reset();
    m_root.reset();
}

void tst_AutostartProgram::withoutDatabaseNothingStartsAndMainWidgetShows()
{
    // The program is there and just the database is missing, so the failed start can only be put
    // down to the database.
    QVERIFY(m_install->installProgram(QStringLiteral("PanelRuntimeStandIn"), QStringLiteral("PanelRuntime")));
    // A calibration file of three numbers: calibration comes before the main widget.
    writeFile(m_root->filePath(QStringLiteral("/etc/pointercal")), "1 2 3");
    AutostartProgram program(m_install->programFolder() + QStringLiteral("/PanelAutoStart"));
    program.setTiming({ 100, 200 });
    program.beforeApplication();
    program.withApplication(*qApp);

    QVERIFY(program.runtimeStartFailed());
    QVERIFY(!PanelAutostartMetaDate::hmiLoader()->isRunning());
    QVERIFY(PanelAutostartMetaDate::mainWidget()->isVisible());
    QCOMPARE(program.longPressResult(), 0);
    // Not asked for by a long press: the panel's log-in page does not count down to a calibration.
    QVERIFY(PanelAutostartMetaDate::mainWidget()->configPanel()->loginPage()->isCountdownStopped());
    // Exactly one command: the three numbers are not a valid calibration, so it is run anew, and
    // nothing else is started.
    QCOMPARE(m_commands.commandLines(), QStringList{ QStringLiteral("ts_calibrate") });
    QVERIFY(PanelAutostartMetaDate::proHmiServer());
    QVERIFY(QFile::exists(m_root->filePath(QStringLiteral("/tmp/panel-channel"))));
    QCOMPARE(program.shutDown(0), 0);
    // Shutting down destroys these objects, so pointers taken from the registry earlier must not
    // be used after it.
    QVERIFY(!PanelAutostartMetaDate::mainWidget());
    QVERIFY(!PanelAutostartMetaDate::proHmiServer());
}

void tst_AutostartProgram::projectStartsWithoutCalibration()
{
    QVERIFY(m_install->installProgram(QStringLiteral("PanelRuntimeStandIn"), QStringLiteral("PanelRuntime")));
    // An empty database file is enough for the start; the supervisor tests for it and leaves the
    // content to the runtime.
    writeFile(m_install->projectFolder() + QStringLiteral("/runtime.db"), QByteArray());
    writeFile(m_install->projectFolder() + QStringLiteral("/runtime.ini"), "[General]\nisSkipEnterControlPanel=true\n");
    // Nine integers make a valid calibration, which is why the command list stays empty below.
    writeFile(m_root->filePath(QStringLiteral("/etc/pointercal")), "1 2 3 4 5 6 7 8 -9");
    AutostartProgram program(m_install->programFolder() + QStringLiteral("/PanelAutoStart"));
    program.setTiming({ 100, 200 });
    program.beforeApplication();
    QElapsedTimer timer;
    timer.start();
    program.withApplication(*qApp);

    QVERIFY(!program.runtimeStartFailed());
    QVERIFY(PanelAutostartMetaDate::hmiLoader()->isRunning());
    QVERIFY(!PanelAutostartMetaDate::mainWidget()->isVisible());
    QVERIFY(m_commands.commandLines().isEmpty());
    // Taken while the process runs, as it is needed after the shut-down.
    const qint64 pid = PanelAutostartMetaDate::hmiLoader()->processId();
    program.shutDown(0);
    // The shut-down stopped the runtime.
    QVERIFY(::kill(pid_t(pid), 0) != 0);
}

// Creates the QApplication that the tests hand over as qApp; the supervisor does not make one
// here.
QTEST_MAIN(tst_AutostartProgram)
#include "tst_AutostartProgram.moc"
