/*
 * Runs the start-up steps one by one: command line, settings from the ini file, network retry, log
 * files, automatic logoff, project folder check and saving of settings. Most tests write a small
 * ini file or build an argument list, call one step and look at what it left behind in static
 * state, files or recorded commands. HMIMetaInfo, LogerFactory and the CommandRunner instance are
 * shared by all tests, so a test that changes them puts them back before the next one runs. The
 * application object made in main() is shared too.
 */
#include "CommandLine.h"
#include "HMIMetaInfo.h"
#include "LogerFactory.h"
#include "ModalAcceptor.h"
#include "NetworkRetry.h"
#include "PanelRootDir.h"
#include "ProjectFolder.h"
#include "RecordingCommandRunner.h"
#include "RuntimeIni.h"
#include "RuntimeIniWriter.h"
#include "RuntimeLogs.h"
#include "SetIPAddressThread.h"
#include "StartupSettings.h"
#include "TLoger.h"
#include "VelApplication.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

namespace {

// Writes the text to runtime.ini in the given folder, replacing an earlier one, and opens it. The
// caller owns the returned object, and the folder must outlive it.
QSettings *iniWith(QTemporaryDir &dir, const QByteArray &text)
{
    QFile file(dir.filePath("runtime.ini"));
    file.open(QIODevice::WriteOnly);
    file.write(text);
    file.close();
    auto *ini = new QSettings(dir.filePath("runtime.ini"), QSettings::IniFormat);
    ini->setIniCodec("UTF-8");
    return ini;
}

// Gives an empty array for a file that cannot be opened, so a check that some text is absent
// proves nothing without another that finds text.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The start-up steps of the runtime program before its main window.
class tst_Startup : public QObject
{
    Q_OBJECT

private slots:
    void commandLine_data();
    void commandLine();
    void startScreenFromScreenList_data();
    void startScreenFromScreenList();
    void operationRecordOffSilencesUserLog();
    void alarmKeepTimeClamped_data();
    void alarmKeepTimeClamped();
    void networkRetry_data();
    void networkRetry();
    void addressAppliedOffTheGuiThread();
    void logFilesAndLevels();
    void logoffAtFirstTickAfterInterval();
    void missingProjectFolderIsShown();
    void iniWritesKeepTheLastValue();
};

void tst_Startup::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("capture");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("folder");   // "@" stands for the program's folder
    QTest::addColumn<QString>("name");

    // Without options the capture is 2 and the level 3; the rows below differ from these defaults
    // only where an argument takes effect.
    QTest::newRow("no arguments") << QStringList() << 2 << 3 << "@/default" << "default";
    QTest::newRow("as the supervisor starts it") << QStringList{ "-d1", "-l2" } << 2 << 2 << "@/default" << "default";
    QTest::newRow("-d0 captures nothing") << QStringList{ "-d0" } << 0 << 3 << "@/default" << "default";
    QTest::newRow("-d2 and -d3") << QStringList{ "-d2", "-d3" } << 6 << 3 << "@/default" << "default";
    QTest::newRow("-d9 as -d1") << QStringList{ "-d9" } << 2 << 3 << "@/default" << "default";
    QTest::newRow("-d1 and a blank") << QStringList{ "-d1 ", "/p" } << 2 << 3 << "/p" << "default";
    // A second digit stops this from being an option, so it becomes the first positional argument,
    // the folder, and the capture keeps its default of 2.
    QTest::newRow("-d10 is positional") << QStringList{ "-d10" } << 2 << 3 << "-d10" << "default";
    QTest::newRow("-x1 is positional") << QStringList{ "-x1", "-d0" } << 0 << 3 << "-x1" << "default";
    // The later option wins even when it is malformed: -lx brings the level back to 3 instead of
    // leaving the 2 from -l2.
    QTest::newRow("-l with a non-digit") << QStringList{ "-l2", "-lx" } << 2 << 3 << "@/default" << "default";
    // Options may stand between the positional arguments; folder and name are counted without
    // them.
    QTest::newRow("folder and name") << QStringList{ "-d1", "/data/a&comma;b", "-l2", "line" } << 2 << 2
                                     << "/data/a,b" << "line";
    // Four entities are decoded, to # % ' and a comma, while &amp; is passed through as it is.
    QTest::newRow("every entity") << QStringList{ "/p&pound;&percent;&quote;&comma;&amp;" } << 2 << 3 << "/p#%',&amp;"
                                  << "default";
}

void tst_Startup::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, capture);
    QFETCH(int, level);
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QList<QByteArray> argv{ "/opt/panel/PanelRuntime" };
    for (const QString &a : arguments)
        argv.append(a.toLocal8Bit());
    const CommandLine line(argv);
    QCOMPARE(line.debugCapture(), capture);
    QCOMPARE(line.installsMessageHandler(), capture != 0);
    QCOMPARE(line.logLevel(), level);
    // replace() changes the string in place, hence the copy of the fetched value.
    QCOMPARE(line.projectFolder("/opt/panel"), QString(folder).replace("@", "/opt/panel"));
    QCOMPARE(line.projectName(), name);
    QCOMPARE(line.filteredArguments().first(), QByteArray("/opt/panel/PanelRuntime"));
}

void tst_Startup::startScreenFromScreenList_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("startScreen");

    QTest::newRow("missing") << QByteArray("[General]\nA=1\n") << -1;
    QTest::newRow("empty") << QByteArray("[General]\nScreenList=\n") << -1;
    // QSettings reads an unquoted comma as a list separator, so this value arrives as a list and
    // the 12 below as a plain string. The first entry counts in both cases.
    QTest::newRow("two screens") << QByteArray("[General]\nScreenList=7, 3\n") << 7;
    QTest::newRow("one screen") << QByteArray("[General]\nScreenList=12\n") << 12;
}

void tst_Startup::startScreenFromScreenList()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, startScreen);
    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings(iniWith(dir, ini));
    QCOMPARE(StartupSettings::apply(*settings).startScreen, startScreen);
    HMIMetaInfo::setClean();
}

void tst_Startup::operationRecordOffSilencesUserLog()
{
    QTemporaryDir dir;
    // The user logger must exist before apply() runs, because its level is what the test reads
    // afterwards.
    QVERIFY(LogerFactory::setLogerPath(RuntimeLogs::kUserLogger, dir.filePath("RuntimeUser.txt")));
    std::unique_ptr<QSettings> on(iniWith(dir, "[General]\nOperationRecordEnable=true\nSystemAlarmKeepTime=5\n"));
    QVERIFY(StartupSettings::apply(*on).operationRecord);
    QVERIFY(HMIMetaInfo::operationRecordEnabled());
    QCOMPARE(HMIMetaInfo::sysAlarmKeepTime(), 5000);
    QVERIFY(LogerFactory::loger(RuntimeLogs::kUserLogger)->level() >= 1);

    // The key for operation records is left out here, not set to false: a missing key has to count
    // as off.
    std::unique_ptr<QSettings> off(iniWith(dir, "[General]\nSoftInputMethod=false\n"));
    const StartupSettings s = StartupSettings::apply(*off);
    QVERIFY(!s.operationRecord);
    QVERIFY(!s.softInputMethod);
    // User log entries are written at level 1, as in logFilesAndLevels(), so -1 keeps them out.
    QCOMPARE(LogerFactory::loger(RuntimeLogs::kUserLogger)->level(), -1);
    LogerFactory::clear();
    HMIMetaInfo::setClean();
}

void tst_Startup::alarmKeepTimeClamped_data()
{
    QTest::addColumn<QByteArray>("seconds");
    QTest::addColumn<int>("milliseconds");
    // The integer division rounds down to whole seconds: 2147483647 / 1000 * 1000 gives
    // 2147483000, the longest time in milliseconds that an int can hold.
    const int most = std::numeric_limits<int>::max() / 1000 * 1000;
    // A null array stands for a key that is not in the file at all; only then does the default of
    // 2 seconds apply, whereas garbage gives 0.
    QTest::newRow("missing") << QByteArray() << 2000;
    QTest::newRow("largest that fits") << QByteArray::number(most / 1000) << most;
    // 3000000 seconds fit an int, but 3000000000 milliseconds do not, so the limit must be applied
    // before or without a 32-bit multiplication. The next row does not even fit as seconds.
    QTest::newRow("overflowing") << QByteArray("3000000") << most;
    QTest::newRow("past 32 bits") << QByteArray("99999999999") << most;
    QTest::newRow("negative") << QByteArray("-4") << 0;
    QTest::newRow("garbage") << QByteArray("\x01zz") << 0;
}

void tst_Startup::alarmKeepTimeClamped()
{
    QFETCH(QByteArray, seconds);
    QFETCH(int, milliseconds);
    QTemporaryDir dir;
    const QByteArray line = seconds.isNull() ? QByteArray() : "SystemAlarmKeepTime=" + seconds + "\n";
    std::unique_ptr<QSettings> settings(iniWith(dir, "[General]\n" + line));
    StartupSettings::apply(*settings);
    QCOMPARE(HMIMetaInfo::sysAlarmKeepTime(), milliseconds);
    LogerFactory::clear();
    HMIMetaInfo::setClean();
}

void tst_Startup::networkRetry_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("exitCode");     // of the recorded commands
    QTest::addColumn<QString>("command");  // the first one; empty: none
    QTest::addColumn<bool>("failKept");

    const QByteArray retry = "[General]\nsetIpFail=true\nAutoChangeIPEnable=true\n";
    // 300 is no valid octet, so the address is replaced by the default while the valid mask beside
    // it is kept: each value is judged on its own.
    QTest::newRow("bad address takes the default")
        << retry + "MainIPAddress=300.1.1.1\nMainMaskAddress=255.255.0.0\nMainGateWayAddress=10.1.1.1\n" << 0
        << "ifconfig eth0 192.168.1.100 netmask 255.255.0.0 up" << false;
    QTest::newRow("all missing") << retry << 0 << "ifconfig eth0 192.168.1.100 netmask 255.255.255.0 up" << false;
    QTest::newRow("automatic address") << retry + "AutoIp=true\n" << 0 << "udhcpc -i eth0 -n -q" << false;
    // The command exits with 1, so setIpFail must stay true for another attempt at the next start.
    QTest::newRow("failed again keeps the mark") << retry + "AutoIp=true\n" << 1 << "udhcpc -i eth0 -n -q" << true;
    // Both keys are needed: without AutoChangeIPEnable no command runs and the mark stays
    // untouched.
    QTest::newRow("not asked for") << QByteArray("[General]\nsetIpFail=true\n") << 0 << "" << true;
    QTest::newRow("nothing failed") << QByteArray("[General]\nAutoChangeIPEnable=true\n") << 0 << "" << false;
}

void tst_Startup::networkRetry()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, exitCode);
    QFETCH(QString, command);
    QFETCH(bool, failKept);
    PanelRootDir root;
    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings(iniWith(dir, ini));
    RecordingCommandRunner fake;
    fake.setResult(exitCode);
    CommandRunner::setInstance(&fake);
    NetworkRetry::apply(*settings);
    // Taken out before the comparisons, since a failing one returns at once and would leave the
    // static pointer aimed at a destroyed local object.
    CommandRunner::setInstance(nullptr);
    // value(0) yields an empty string when nothing was recorded, which is what the rows without a
    // command expect.
    QCOMPARE(fake.commandLines().value(0), command);
    QCOMPARE(settings->value("setIpFail", false).toBool(), failKept);
}

void tst_Startup::addressAppliedOffTheGuiThread()
{
    PanelRootDir root;
    RecordingCommandRunner fake;
    CommandRunner::setInstance(&fake);
    SetIPAddressThread automatic("1", "", "", "", false);
    automatic.start();
    // Waiting here puts the automatic command first in the recorder, ahead of those from the
    // second thread.
    QVERIFY(automatic.wait(5000));
    // The last argument picks the interface: true gives eth1 and net1.conf, false gave eth0 above.
    SetIPAddressThread fixed("0", "10.2.0.9", "255.0.0.0", "10.0.0.1", true);
    fixed.start();
    QVERIFY(fixed.wait(5000));
    CommandRunner::setInstance(nullptr);
    QCOMPARE(automatic.result(), 0);
    QCOMPARE(fixed.result(), 0);
    QCOMPARE(fake.commandLines().value(0), QStringLiteral("udhcpc -i eth0 -n -q"));
    QVERIFY(fake.commandLines().contains("ifconfig eth1 10.2.0.9 netmask 255.0.0.0 up"));
    QVERIFY(QFile::exists(root.filePath("/etc/net1.conf")));
}

void tst_Startup::logFilesAndLevels()
{
    PanelRootDir root;
    const QString folder = RuntimeLogs::setUp("/opt/panel/PanelRuntime");
    QCOMPARE(folder, root.filePath("/logs/PanelRuntime"));
    // The mask leaves out Qt's "user" digit, which depends on the account running the test. The
    // rest is rwxr-xr-x for the folder and, below, rw-r--r-- for the files.
    QCOMPARE(QFileInfo(folder).permissions() & 0x7077, QFileDevice::Permissions(0x7055));
    for (const char *name : { "PanelRuntime.txt", "RuntimeUser.txt", "HMI_2_IOTMsg.txt" })
        QCOMPARE(QFileInfo(folder + "/" + name).permissions() & 0x7077, QFileDevice::Permissions(0x6044));

    const QtMessageHandler previous = RuntimeLogs::installMessageHandler(2, 2);
    qDebug("debug dropped at level 2");
    qInfo("info dropped at level 2");
    qWarning("warning kept");
    // Raising the level from 2 to 3 takes effect on the installed handler at once, so the next
    // info message gets through.
    LogerFactory::setLogerLevel(2, 3);
    qInfo("info kept at level 3");
    // Restored before the checks so that Qt Test gets its own message handling back.
    qInstallMessageHandler(previous);
    LogerFactory::log(RuntimeLogs::kUserLogger, 1, "%s", "PanelRuntime Start");
    LogerFactory::clear();

    const QByteArray debug = readFile(folder + "/PanelRuntime.txt");
    QVERIFY(!debug.contains("dropped"));
    // Also proves that the file could be read, without which the check above would pass on an
    // empty array.
    QVERIFY(debug.contains("[action] warning kept"));
    QVERIFY(debug.contains("[log] info kept at level 3"));
    QVERIFY(readFile(folder + "/RuntimeUser.txt").contains("[operation] PanelRuntime Start"));
    QCOMPARE(RuntimeLogs::levelOf(QtFatalMsg), 0);
    QCOMPARE(RuntimeLogs::levelOf(QtCriticalMsg), 1);
}

void tst_Startup::logoffAtFirstTickAfterInterval()
{
    auto *app = qobject_cast<VelApplication *>(qApp);
    QVERIFY(app);
    QSignalSpy logoff(app, &VelApplication::logoff);
    app->setProperty("logoutInterval", 45000);
    QCOMPARE(app->logoutInterval(), 45000);
    QVERIFY(app->isLogoutTimerActive());
    // The slot is called directly instead of waiting for the timer. Ticks come every 30 s, so an
    // interval of 45 s is first exceeded at the second tick, at 60 s.
    app->slot_logoutUnitTimeOut();   // 30 s
    QCOMPARE(logoff.count(), 0);
    app->slot_logoutUnitTimeOut();   // 60 s
    QCOMPARE(logoff.count(), 1);
    // A negative interval stops the timer, which also keeps a logoff from coming up in later
    // tests.
    app->setProperty("logoutInterval", -1);
    QVERIFY(!app->isLogoutTimerActive());
    QVERIFY(!app->property("reboot").toBool());
}

void tst_Startup::missingProjectFolderIsShown()
{
    // Must be in place before check(), whose message box would otherwise wait for a user.
    ModalAcceptor acceptor;
    QVERIFY(!ProjectFolder::check("/no/such/project"));
    QCOMPARE(acceptor.seen().size(), 1);
    QCOMPARE(acceptor.seen().first().title, QStringLiteral("PanelRuntime"));
    QVERIFY(acceptor.seen().first().texts.contains("the path /no/such/project does not exit!"));
    QCOMPARE(ProjectFolder::kMissingExitCode, 1);
    QTemporaryDir existing;
    QVERIFY(ProjectFolder::check(existing.path()));
    // Still one box: an existing folder is accepted silently.
    QCOMPARE(acceptor.seen().size(), 1);
}

// Values saved off the GUI thread: a burst of switches ends with the last
// one on the disk, a key written meanwhile by others stays, and what is
// still pending when the writer goes is written then.
void tst_Startup::iniWritesKeepTheLastValue()
{
    QTemporaryDir dir;
    // Opens the settings anew for each read, so that polling sees what has been written since.
    const auto valueOf = [&dir](const char *key) { return RuntimeIni::open(dir.path())->value(QLatin1String(key)); };
    {
        RuntimeIniWriter writer(dir.path());
        for (int i = 0; i < 200; ++i) {
            // The last round, i = 199, is odd and therefore leaves Deutsch as the value to expect.
            writer.setValue(QStringLiteral("StartLanguage"), i % 2 ? QStringLiteral("Deutsch") : QStringLiteral("English"));
            if (i == 100)
                RuntimeIni::open(dir.path())->setValue(QStringLiteral("Volume"), 40);
        }
        // Polls, because the writer saves on another thread and the value may reach the file late.
        QTRY_COMPARE(valueOf("StartLanguage").toString(), QStringLiteral("Deutsch"));
        QCOMPARE(valueOf("Volume").toInt(), 40);
        // Nothing waits for these two, so the writer's destructor at the end of the block has to
        // get them to the disk.
        writer.setValue(QStringLiteral("StartLanguage"), QStringLiteral("Chinese"));
        writer.setValue(QStringLiteral("StartStyle"), QStringLiteral("Blue"));
    }
    QCOMPARE(valueOf("StartLanguage").toString(), QStringLiteral("Chinese"));
    QCOMPARE(valueOf("StartStyle").toString(), QStringLiteral("Blue"));
    QCOMPARE(valueOf("Volume").toInt(), 40);
}

int main(int argc, char **argv)
{
    // A VelApplication is needed because the logoff test casts qApp to it. Declared before the
    // test object, it is also destroyed after it.
    VelApplication app(argc, argv);
    tst_Startup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Startup.moc"
