/*
 * Drives the panel's PC link server from outside: a Python client in its own process connects over
 * TCP, and the cases compare the client's printed lines with what is then found in the panel's
 * folders, settings and recorded system commands. init builds a fresh panel root and installation
 * for each data row and cleanup takes them down. A case that needs the server first writes its
 * settings and files, then calls startServer, then runClient with the address from tcp(), since
 * the port is known only once the server has started. The server handles its events in the test's
 * own thread, so runClient keeps the event loop turning while the client runs. A few cases leave
 * the server out and call the helpers for time zones, power-down, archives and network directly.
 */
#include "DlgLoader.h"
#include "HMIMetaInfo.h"
#include "MainWidget.h"
#include "PRO_HMIServer.h"
#include "PanelAutostartMetaDate.h"
#include "PanelInstall.h"
#include "MessageDlg.h"
#include "PanelRootDir.h"
#include "PanelScreen.h"
#include "PasswordDigest.h"
#include "PcLinkFrameCodec.h"
#include "PcLinkSettings.h"
#include "PowerDownCheck.h"
#include "RecordingCommandRunner.h"
#include "RuntimeSettings.h"
#include "ServerAutoRun.h"
#include "SqliteShell.h"
#include "TLoger.h"
#include "TransferEvent.h"
#include "TransferPasswords.h"
#include "UpdateServerState.h"
#include "UploadArchive.h"
#include "UtilsHelper.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSettings>
#include <QTcpSocket>
#include <QWidget>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// The client's standard output in the order printed, without blank lines. The last line is usually
// the verdict, and lines.value(size - 1) gives an empty string, not a crash, when the client
// printed nothing.
struct ClientRun {
    QStringList lines;
};

// `whileRunning` is called as the client runs, in the GUI thread (an
// operator's hand at the panel).
ClientRun runClient(const QStringList &arguments, const std::function<void()> &whileRunning = {})
{
    // Only standard output is collected for the checks. Standard error goes straight to the test's
    // own output, so a Python traceback can be read there and never mixes with the compared lines.
    QProcess client;
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    client.start(QStringLiteral("/usr/bin/python3"), QStringList{ QStringLiteral(PANEL_PCLINK_CLIENT) } + arguments);
    ClientRun run;
    // A client that does not come up within 10 seconds gives an empty run, which the callers see
    // as a missing last line.
    if (!client.waitForStarted(10000))
        return run;
    // An upper bound for the whole exchange, so that a link that hangs fails the case instead of
    // stopping the test program.
    QDeadlineTimer deadline(90000);
    // The thread must not simply block until the client ends: the server's events and its question
    // boxes need this event loop, and the client would wait for an answer that cannot come.
    while (client.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Called once a turn, many times in a run, so the callback has to tell for itself whether
        // there is something to do and whether it has already done it.
        if (whileRunning)
            whileRunning();
        // Serves as the pause between turns: it returns after 20 ms at the latest, or at once when
        // the client ends.
        client.waitForFinished(20);
    }
    // Past the deadline the client is killed, and what it had printed by then is still returned,
    // so a failed comparison shows how far it came.
    if (client.state() != QProcess::NotRunning) {
        client.kill();
        client.waitForFinished(2000);
    }
    // One more turn for events that the client's last exchange left in the queue.
    QCoreApplication::processEvents();
    run.lines = QString::fromUtf8(client.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return run;
}

// Has the Python maker write an archive to `out`. The answer is false when the maker cannot be
// started, takes over 30 seconds or exits with an error, so callers wrap it in QVERIFY.
bool makeArchive(const QString &out, const QStringList &options)
{
    QProcess maker;
    maker.setProcessChannelMode(QProcess::ForwardedChannels);
    maker.start(QStringLiteral("/usr/bin/python3"), QStringList{ QStringLiteral(PANEL_ARCHIVE_MAKER), out } + options);
    return maker.waitForFinished(30000) && maker.exitCode() == 0;
}

} // namespace

// QtTest finds the cases by their slot names: X_data fills the table for X, and init and cleanup
// run around each row, not once for the table. So the rows share no files or settings through the
// panel root, and anything set outside it has to be put back by cleanup or by the case itself.
class tst_PcLinkServer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void zoneOffset_data();
    void zoneOffset();
    void clockFromThePcTool_data();
    void clockFromThePcTool();
    void passwordsBecomeVerifiers_data();
    void passwordsBecomeVerifiers();
    void downloadInstallsTheProject_data();
    void downloadInstallsTheProject();
    void firmwareDownload_data();
    void firmwareDownload();
    void abandonedUploadEndsTheTransfer();
    void unknownUpdateKindIsRefused();
    void factoryTestStarts();
    void powerDownCheck_data();
    void powerDownCheck();
    void uploadReturnsTheProjectWithoutPasswords();
    void fetchSendsLogsAndHistory_data();
    void fetchSendsLogsAndHistory();
    void uploadArchiveIsReusedUntilTheProjectChanges();
    void networkFailureIsReported_data();
    void networkFailureIsReported();
    void parkedProjectTurnsThePanel_data();
    void parkedProjectTurnsThePanel();
    void accessIsAskedOnThePanel_data();
    void accessIsAskedOnThePanel();
    void questionShowsWhole_data();
    void questionShowsWhole();
    void strangerDoesNotHoldTheLink();
    void refusalsUnaskedAreLogged();

private:
    // `operatorSeam`: m_answer answers for the operator; else the panel's
    // own question shows.
    void startServer(bool operatorSeam = true);
    // The project's settings file. Cases write to it before startServer, because the server takes
    // up passwords and the zone from there.
    QString projectIni() const { return m_install->projectFolder() + QStringLiteral("/runtime.ini"); }
    QStringList tcp() const
    {
        // Reads the port from the running server, so it may be called only after startServer;
        // before that m_server is null.
        return { QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(m_server->linkPort(1)) };
    }

    // The installation is built on the root, so the root is created first and released last.
    std::unique_ptr<PanelRootDir> m_root;
    std::unique_ptr<PanelInstall> m_install;
    std::unique_ptr<QWidget> m_parent;
    // The panel's screen where a case needs one; it outlives the server,
    // whose boxes it holds.
    std::unique_ptr<PanelScreen> m_screen;
    // Deleted by hand in cleanup while m_parent still exists. The parent would otherwise delete it
    // as its child, and this pointer would be left dangling into the next case.
    PRO_HMIServer *m_server = nullptr;
    // Stands in for the real command runner, so that setting the clock, rebooting or restoring
    // does not touch the machine running the tests. The calls are kept for the cases to compare.
    RecordingCommandRunner m_commands;
    // The addresses the server asked about through the confirm function, one entry for each
    // question. Its size shows that a question was asked, or that none was.
    QStringList m_asked;
    // Read when the question comes, not when the server starts. False is the operator's No, and
    // init sets it back to that.
    bool m_answer = false;
    QList<bool> m_rotations;   // the calibrate flags the server turned the panel with
};

void tst_PcLinkServer::init()
{
    // The order matters: the installation needs the root, and the settings and project paths below
    // are taken from the installation. All of it has to stand before a case starts the server.
    m_root = std::make_unique<PanelRootDir>();
    m_install = std::make_unique<PanelInstall>(*m_root);
    RuntimeSettings::setSystemSettingsFolder(m_install->programFolder());
    QDir().mkpath(m_install->projectFolder());
    HMIMetaInfo::setProjectPath(m_install->projectFolder());
    HMIMetaInfo::setDeviceType(2);
    LongVersionInfo runtime{ 1, 4, 0, 76 };
    runtime.deviceStamp = LongVersionInfo::stampFor(2);
    PanelAutostartMetaDate::setDeviceStamp(LongVersionInfo::stampFor(2));
    PanelAutostartMetaDate::setVersions(&runtime, &runtime, &runtime);
    {
        // A recognisable content for the project's database. Cases in which a download must not
        // take effect read it back and expect these same bytes. The inner block closes the file,
        // so they are on disk before anything else reads it.
        QFile db(m_install->projectFolder() + QStringLiteral("/runtime.db"));
        QVERIFY(db.open(QIODevice::WriteOnly));
        db.write("old database");
    }
    m_commands.clear();
    CommandRunner::setInstance(&m_commands);
    // Counted in KiB, as the freeKib column of firmwareDownload is, so this is 1 GiB: no case runs
    // short of space unless it asks to.
    UtilsHelper::setFreeSpaceForTest(1024 * 1024);
    m_asked.clear();
    m_answer = false;
    // No pause left by an earlier case's No.
    ServerAutoRun::setQuestionBounds({});
}

void tst_PcLinkServer::cleanup()
{
    // The server goes first, while its parent, the screen and the command runner it may still use
    // are there. In cases that started no server this deletes a null pointer, which does nothing.
    delete m_server;
    m_server = nullptr;
    m_parent.reset();
    // Cleared before m_screen is destroyed, so that the shared pointer never refers to a screen
    // that is gone.
    PanelAutostartMetaDate::setPanelScreen(nullptr);
    m_screen.reset();
    CommandRunner::setInstance(nullptr);
    UtilsHelper::setFreeSpaceForTest(-1);
    // The transfer flag is shared by the whole program and some cases end with it raised, as
    // factoryTestStarts does. Left at 1 it would carry over into the next row.
    UpdateServerState::setGzmod(0);
    // The settings are let go before the installation whose folder they were pointed at in init.
    RuntimeSettings::releaseSystemSettings();
    m_install.reset();
    m_root.reset();
}

// Everything the server could call back is hooked up before start(), because a parked project is
// installed, and the panel turned, during start() itself.
void tst_PcLinkServer::startServer(bool operatorSeam)
{
    m_parent = std::make_unique<QWidget>();
    m_server = new PRO_HMIServer(m_parent.get());
    m_rotations.clear();
    m_server->setRotationFunction([this](bool calibrate) { m_rotations << calibrate; });
    if (operatorSeam) {
        m_server->setConfirmFunction([this](const QString &address, int) {
            m_asked << address;
            return m_answer;
        });
    }
    m_server->start();
    // Port 0 means that the link is not listening. A failed QVERIFY returns from this function
    // only: the calling case is marked as failed but runs on.
    QVERIFY(m_server->linkPort(1) != 0);
}

// The accepted form is UTC, a sign, then hours and minutes with a colon. "UTC-05:30" gives -(18000
// + 1800) = -19800, so the sign covers the minutes too. Anything else counts as offset 0 and not
// as an error.
void tst_PcLinkServer::zoneOffset_data()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<int>("seconds");
    QTest::newRow("east") << "UTC+08:00" << 8 * 3600;
    QTest::newRow("west, half hour") << "UTC-05:30" << -(5 * 3600 + 30 * 60);
    QTest::newRow("UTC") << "UTC" << 0;
    QTest::newRow("no colon") << "UTC+8" << 0;
    QTest::newRow("not a zone") << "Europe/Berlin" << 0;
}

void tst_PcLinkServer::zoneOffset()
{
    QFETCH(QString, zone);
    QFETCH(int, seconds);
    QCOMPARE(UtilsHelper::zoneOffsetSeconds(zone), seconds);
}

// The tool sends 05:06:07 in UTC and the panel sets its local time. Eight hours on gives 13:06:07
// the same day; five and a half hours back gives 23:36:07 on the day before, so the date has to
// move along with the time.
void tst_PcLinkServer::clockFromThePcTool_data()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("set");
    QTest::newRow("UTC+08:00") << "UTC+08:00" << "2026-03-04 13:06:07";
    QTest::newRow("UTC-05:30") << "UTC-05:30" << "2026-03-03 23:36:07";
    QTest::newRow("UTC") << "UTC" << "2026-03-04 05:06:07";
}

void tst_PcLinkServer::clockFromThePcTool()
{
    QFETCH(QString, zone);
    QFETCH(QString, set);
    {
        // The block ends the QSettings object, which writes the file. Without it the server could
        // start before the values are on disk.
        QSettings ini(projectIni(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("TimeZoneEnable"), true);
        ini.setValue(QStringLiteral("TimeZone"), zone);
        // With a password stored, the client logs on by itself and no question is put to the
        // operator.
        ini.setValue(QStringLiteral("password/download"), PasswordDigest::hash(QStringLiteral("pw")));
    }
    startServer();
    const ClientRun run = runClient(tcp() + QStringList{ QStringLiteral("--password"), QStringLiteral("pw"),
                                                         QStringLiteral("clock"), QStringLiteral("2026-03-04 05:06:07") });
    // The client prints the code, a space and a text; with no text the space still stands at the
    // end.
    QCOMPARE(run.lines.value(run.lines.size() - 1), QStringLiteral("result 0 "));
    // The result can reach the client before the command has been run, so this waits. The list is
    // searched for the whole command line, not for a part of it.
    QTRY_VERIFY(m_commands.commandLines().contains(QStringLiteral("date -s ") + set));
}

// `stored` is what runtime.ini holds before the start, `entered` what the client types, and `auth`
// the answer to the logon: 0 is accepted, 1 is refused.
void tst_PcLinkServer::passwordsBecomeVerifiers_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QString>("auth");
    QTest::addColumn<QString>("newUserDefault");   // runtime.ini "DefaultUserPassword", none when empty
    QTest::newRow("clear value, digested") << "4711" << "4711" << "auth 0" << QString();
    QTest::newRow("clear value, wrong entry") << "4711" << "4712" << "auth 1" << QString();
    QTest::newRow("21 characters refused") << "123456789012345678901" << "123456789012345678901" << "auth 1" << QString();
    // A password every panel ships with opens nothing from afar, right or not.
    QTest::newRow("a new user's default") << "583920" << "583920" << "auth 1" << QString();
    QTest::newRow("the project's new-user default") << "2468" << "2468" << "auth 1" << "2468";
}

void tst_PcLinkServer::passwordsBecomeVerifiers()
{
    QFETCH(QString, stored);
    QFETCH(QString, entered);
    QFETCH(QString, auth);
    QFETCH(QString, newUserDefault);
    {
        QSettings ini(projectIni(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("password/download"), stored);
        if (!newUserDefault.isEmpty())
            ini.setValue(QStringLiteral("DefaultUserPassword"), newUserDefault);
    }
    startServer();
    // Read through a new QSettings object after the start, to see what the server put in place of
    // the clear value.
    const QString now = QSettings(projectIni(), QSettings::IniFormat).value(QStringLiteral("password/download")).toString();
    // A clear value that can be one is stored as its digest at once.
    QCOMPARE(PasswordDigest::isStoredForm(now), stored.size() <= 20);
    // Only shows that the server answers at all, so that a dead link is told apart from a refused
    // logon in the next run.
    const ClientRun run = runClient(tcp() + QStringList{ QStringLiteral("--password"), entered, QStringLiteral("hello") });
    QVERIFY2(!run.lines.isEmpty(), "no answer");
    const ClientRun logon = runClient(tcp() + QStringList{ QStringLiteral("--password"), entered, QStringLiteral("factory") });
    // The logon's answer is the second line of the output. The last line would not do here, as the
    // request itself may add a result after it.
    QCOMPARE(logon.lines.value(1), auth);
}

// `last` is the client's final line, left empty where the client is killed and has no verdict to
// print. The firmware row sends the same project archive under the other kind, so the operator's
// Yes alone does not get it installed.
void tst_PcLinkServer::downloadInstallsTheProject_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("operatorSays");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QStringList>("clientOptions");
    QTest::newRow("project, operator accepts") << "project" << true << "result 0 " << QStringList();
    QTest::newRow("operator silent") << "project" << false << "auth 2" << QStringList();
    QTest::newRow("unsigned firmware refused") << "firmware" << true << "result 204 " << QStringList();
    // The PC goes half way through the archive: nothing of it stays.
    QTest::newRow("client killed mid-PUT") << "project" << true << QString()
                                           << QStringList{ QStringLiteral("--kill-after"), QStringLiteral("40000") };
}

void tst_PcLinkServer::downloadInstallsTheProject()
{
    QFETCH(QString, kind);
    QFETCH(bool, operatorSays);
    QFETCH(QString, last);
    QFETCH(QStringList, clientOptions);
    // Set before the start, though the confirm function reads it only when the question comes.
    m_answer = operatorSays;
    startServer();
    const QString archive = m_root->filePath(QStringLiteral("/pc/project.zip"));
    QDir().mkpath(QFileInfo(archive).absolutePath());
    // Over one DATA frame of the client even packed, so a cut leaves a part written.
    QByteArray noise(48 * 1024, Qt::Uninitialized);
    // The fixed seed gives the same bytes in each run. As hex, 48 KiB becomes 98304 characters,
    // which can pass as text on a command line and stay under Linux's 128 KiB for one argument.
    // Packing brings hex digits back to about half, near 49000 bytes, still more than the 40000
    // after which the killed client stops.
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    QVERIFY(makeArchive(archive, { QStringLiteral("--file"), QStringLiteral("screen.dat=new screen"), QStringLiteral("--file"),
                                   QStringLiteral("noise.txt=") + QString::fromLatin1(noise.toHex()) }));
    const ClientRun run =
        runClient(tcp() + QStringList{ QStringLiteral("download"), archive, QStringLiteral("--kind"), kind } + clientOptions);
    // A killed client leaves no final line to compare; that row is judged by the panel's folders
    // alone.
    if (!last.isEmpty())
        QCOMPARE(run.lines.value(run.lines.size() - 1), last);
    // Exactly one question in each row, with the address in plain IPv4 form, also when the archive
    // is refused later or breaks off.
    QCOMPARE(m_asked, QStringList{ QStringLiteral("127.0.0.1") });
    QFile screen(m_install->projectFolder() + QStringLiteral("/screen.dat"));
    if (clientOptions.isEmpty() && last == QLatin1String("result 0 ")) {
        QVERIFY(screen.open(QIODevice::ReadOnly));
        QCOMPARE(screen.readAll(), QByteArray("new screen"));
        // The received archive's CRC, kept for the upload check.
        QProcess python;
        // The expected checksum comes from Python's zlib over the file as sent, so the panel's own
        // CRC code is not compared with itself.
        python.start(QStringLiteral("/usr/bin/python3"),
                     { QStringLiteral("-c"), QStringLiteral("import sys,zlib;print(zlib.crc32(open(sys.argv[1],'rb').read()))"), archive });
        QVERIFY(python.waitForFinished(20000));
        // The setting holds the CRC as decimal text. Python's print ends with a newline, which is
        // trimmed before the comparison.
        QCOMPARE(RuntimeSettings::getValue("/update/crc_proj").toString(),
                 QString::fromLatin1(python.readAllStandardOutput()).trimmed());
    } else {
        // Reached by the refused, the unsigned and the broken-off download alike: the new screen
        // is not there and the old database is untouched.
        QVERIFY(!screen.exists());
        QFile db(m_install->projectFolder() + QStringLiteral("/runtime.db"));
        QVERIFY(db.open(QIODevice::ReadOnly));
        QCOMPARE(db.readAll(), QByteArray("old database"));
        // No part of a received archive is left.
        QTRY_COMPARE(QDir(m_root->filePath(QStringLiteral("/tmp"))).entryList({ QStringLiteral("project.zip*") }), QStringList());
    }
    // The flag falls when the server handles the end of the transfer, which can be after the
    // client has gone; hence the wait.
    QTRY_COMPARE(UpdateServerState::gzmod(), 0);
}

// Sets up the state of a transfer under way, a parked archive and the flag at 1, without any
// client, and then posts the event that reports the upload as abandoned.
void tst_PcLinkServer::abandonedUploadEndsTheTransfer()
{
    startServer();
    const QString parked = m_root->filePath(QStringLiteral("/tmp/project.zip"));
    QDir().mkpath(QFileInfo(parked).absolutePath());
    {
        QFile f(parked);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    UpdateServerState::setGzmod(1);
    TransferEvent::post(m_server, nullptr, TransferEvent::UploadAbandoned, 0);
    QTRY_COMPARE(UpdateServerState::gzmod(), 0);
    // Checked once and without waiting: by the time the flag reads 0 the archive must already be
    // gone.
    QVERIFY(!QFile::exists(parked));
}

// An update event of neither project (1) nor firmware (2) answers 200 and
// touches nothing.
void tst_PcLinkServer::unknownUpdateKindIsRefused()
{
    startServer();
    PcLinkSettings &settings = PcLinkSettings::instance();
    // The ticket is taken before the event is posted, so that the wait below refers to the answer
    // to this event and not to an earlier one.
    const quint64 ticket = settings.resultTicket();
    TransferEvent::post(m_server, nullptr, TransferEvent::Update, 3);
    // Delivers the event in this thread right away. waitResult blocks the same thread, so an event
    // still in the queue could not be handled during the wait and no answer would come.
    QCoreApplication::sendPostedEvents(m_server);
    QCOMPARE(settings.waitResult(ticket, 5000, {}), 200);
    QFile db(m_install->projectFolder() + QStringLiteral("/runtime.db"));
    QVERIFY(db.open(QIODevice::ReadOnly));
    QCOMPARE(db.readAll(), QByteArray("old database"));
}

// `commands` lists the programs run, apart from date and sync. 1 << 20 KiB is 1 GiB of free flash
// and 0 is none. In the first row no question is asked, so its operatorSays has no effect.
void tst_PcLinkServer::firmwareDownload_data()
{
    QTest::addColumn<qint64>("freeKib");
    QTest::addColumn<bool>("operatorSays");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QStringList>("commands");
    // The links stop before the hand-over: the tool sees the panel go.
    QTest::newRow("handed over") << qint64(1 << 20) << false << "result 9 no update result" << QStringList{ QStringLiteral("/bin/sh") };
    QTest::newRow("no room, restore accepted") << qint64(0) << true << "result 401 " << QStringList{ QStringLiteral("factory_restore") };
    QTest::newRow("no room, restore declined") << qint64(0) << false << "result 401 " << QStringList();
}

void tst_PcLinkServer::firmwareDownload()
{
    QFETCH(qint64, freeKib);
    QFETCH(bool, operatorSays);
    QFETCH(QString, last);
    QFETCH(QStringList, commands);
    const QString keys = m_root->filePath(QStringLiteral("/pc"));
    QDir().mkpath(keys);
    QVERIFY(m_root->makeDir(QStringLiteral("/etc")));
    // Makes a key pair for this run alone: the private half stays in the PC's folder to sign the
    // firmware, the public half goes to /etc/firmware.pub under the panel's root.
    QCOMPARE(QProcess::execute(QStringLiteral("openssl"), { QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("ed25519"),
                                                           QStringLiteral("-out"), keys + QStringLiteral("/maker.pem") }), 0);
    QCOMPARE(QProcess::execute(QStringLiteral("openssl"), { QStringLiteral("pkey"), QStringLiteral("-in"), keys + QStringLiteral("/maker.pem"),
                                                           QStringLiteral("-pubout"), QStringLiteral("-out"),
                                                           m_root->filePath(QStringLiteral("/etc/firmware.pub")) }), 0);
    const QString archive = keys + QStringLiteral("/firmware.zip");
    QProcess maker;
    maker.setProcessChannelMode(QProcess::ForwardedChannels);
    maker.start(QStringLiteral("/usr/bin/python3"), { QStringLiteral(PANEL_FIRMWARE_MAKER), archive, QStringLiteral("--key"),
                                                      keys + QStringLiteral("/maker.pem"), QStringLiteral("--version"), QStringLiteral("1.4.0.80"),
                                                      QStringLiteral("--big"), QStringLiteral("rootfs=2097152") });
    QVERIFY(maker.waitForFinished(30000) && maker.exitCode() == 0);
    {
        QSettings ini(projectIni(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("password/download"), PasswordDigest::hash(QStringLiteral("pw")));
    }
    // -1 stands for "not called": the exit function would put the real code here.
    int exitCode = -1;
    // The hand-over of a firmware ends in this function, replaced here so that the test program
    // goes on. It is set for the class and not for one server, so it can be in place before
    // startServer.
    PRO_HMIServer::setExitFunction([&exitCode](int code) { exitCode = code; });
    startServer();
    QStringList questions;
    // Takes the place of the box offering a restore. It is a different question from the one about
    // access, which does not come up here because the password already lets the client in.
    m_server->setQuestionFunction([&](const QString &text) {
        questions << text;
        return operatorSays;
    });
    // Set after the start and before the download, in place of the 1 GiB from init.
    UtilsHelper::setFreeSpaceForTest(freeKib);
    const ClientRun run = runClient(tcp() + QStringList{ QStringLiteral("--password"), QStringLiteral("pw"), QStringLiteral("download"), archive,
                                                         QStringLiteral("--kind"), QStringLiteral("firmware") });
    // The function above refers to a local variable, so it is taken out before the first check
    // that could leave this case early.
    PRO_HMIServer::setExitFunction({});
    QCOMPARE(run.lines.value(run.lines.size() - 1), last);
    // The date and sync calls are left out, as the comparison is about the hand-over and the
    // restore.
    QStringList ran;
    for (const RecordingCommandRunner::Call &call : m_commands.calls()) {
        if (call.program != QLatin1String("date") && call.program != QLatin1String("sync"))
            ran << call.program;
    }
    QCOMPARE(ran, commands);
    // Only a firmware short of flash offers the restore.
    QCOMPARE(questions.size(), freeKib == 0 ? 1 : 0);
    // Only the handed-over firmware ends the supervisor, with code 0. Short of space the -1 stays,
    // also when the restore was accepted.
    QCOMPARE(exitCode, freeKib == 0 ? -1 : 0);
    if (freeKib == 0)
        QVERIFY(questions.at(0).startsWith(QLatin1String("not enougth disk space")));
}

// The repair runs only when three things hold together: device type 51, a status of 0 and the
// marker of a broken partition. Each later row changes one of them. In the row "partition whole"
// markerKept is false because the marker was never written.
void tst_PcLinkServer::powerDownCheck_data()
{
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<bool>("broken");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<bool>("markerKept");
    const QStringList repair{ QStringLiteral("/sbin/fixveldata"), QStringLiteral("reboot") };
    QTest::newRow("broken partition repaired") << 51 << QByteArray("0\n") << true << repair << false;
    QTest::newRow("protection triggered") << 51 << QByteArray("1\n") << true << QStringList() << true;
    QTest::newRow("partition whole") << 51 << QByteArray("0\n") << false << QStringList() << false;
    QTest::newRow("no status") << 51 << QByteArray() << true << QStringList() << true;
    QTest::newRow("other device type") << 2 << QByteArray("0\n") << true << QStringList() << true;
}

void tst_PcLinkServer::powerDownCheck()
{
    QFETCH(int, deviceType);
    QFETCH(QByteArray, status);
    QFETCH(bool, broken);
    QFETCH(QStringList, commands);
    QFETCH(bool, markerKept);
    // Overrides the type 2 that init sets; the next init puts it back, so nothing is restored
    // here.
    HMIMetaInfo::setDeviceType(deviceType);
    // Creates the folders and the file, and says whether all bytes were taken. An empty content
    // passes too, as 0 bytes written equals a size of 0; the markers are written that way.
    const auto write = [this](const char *path, const QByteArray &bytes) {
        const QString file = m_root->filePath(QString::fromLatin1(path));
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    QVERIFY(write("/sys/vel_sys/ptp0/ptp_status", status));
    if (broken)
        QVERIFY(write("/etc/vel_data_breakdown", ""));
    // The repair tool reports at once.
    QVERIFY(write("/etc/vel_data_fix_success", ""));
    // "x" is neither on nor off, so any write to the buzzer's file shows, even one that only
    // switches it off.
    QVERIFY(write("/sys/class/leds/beep/brightness", "x"));
    QWidget parent;
    PowerDownCheck::run(&parent);
    QStringList ran;
    for (const RecordingCommandRunner::Call &call : m_commands.calls()) {
        if (call.program != QLatin1String("sync"))
            ran << call.program;
    }
    // The order counts as well: the repair comes before the reboot.
    QCOMPARE(ran, commands);
    QCOMPARE(QFileInfo::exists(m_root->filePath(QStringLiteral("/etc/vel_data_breakdown"))), markerKept);
    // Only the trigger's warning sounds the buzzer, and leaves it off.
    QFile beeper(m_root->filePath(QStringLiteral("/sys/class/leds/beep/brightness")));
    QVERIFY(beeper.open(QIODevice::ReadOnly));
    // With type 51 and status "1\n" the buzzer was used and ends at 0. In the other rows the "x"
    // must still be there, which shows that the buzzer was not written to.
    QCOMPARE(beeper.readAll().trimmed(), QByteArray(deviceType == 51 && status.startsWith('1') ? "0" : "x"));
}

// Logs on as user 0 with the local password and asks for the factory test. The answer can come
// before the command is recorded, so the command is waited for; the transfer flag is then still
// raised.
void tst_PcLinkServer::factoryTestStarts()
{
    {
        QSettings ini(projectIni(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("password/local"), PasswordDigest::hash(QStringLiteral("pw")));
    }
    startServer();
    const ClientRun run = runClient(tcp() + QStringList{ QStringLiteral("--user"), QStringLiteral("0"), QStringLiteral("--password"),
                                                         QStringLiteral("pw"), QStringLiteral("factory") });
    QCOMPARE(run.lines.value(run.lines.size() - 1), QStringLiteral("result 0 "));
    QTRY_VERIFY(m_commands.commandLines().contains(QStringLiteral("gz_test")));
    QCOMPARE(UpdateServerState::gzmod(), 1);
}

// The user number selects the password and the right that goes with it: 3 may fetch logs and
// history, 0 may as well, 2 may not. The numbers in the expected lines are sizes in bytes: "log
// lines" has 9, "history" has 7.
void tst_PcLinkServer::fetchSendsLogsAndHistory_data()
{
    QTest::addColumn<int>("user");
    QTest::addColumn<QStringList>("request");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QByteArray>("fetched");
    const QStringList logs{ QStringLiteral("fetch"), QStringLiteral("logs") };
    QTest::newRow("list") << 3 << logs << "file run.log 9" << QByteArray();
    QTest::newRow("one log") << 3 << (logs + QStringList{ QStringLiteral("--name"), QStringLiteral("run.log") }) << "result 0 fetched 9"
                             << QByteArray("log lines");
    QTest::newRow("history as local user") << 0 << QStringList{ QStringLiteral("fetch"), QStringLiteral("history"), QStringLiteral("--name"),
                                                               QStringLiteral("alarms.db") }
                                           << "result 0 fetched 7" << QByteArray("history");
    // From /logs this path leads to a file that does exist, so the refusal comes from the name.
    // The answer is the same as for a missing file and does not give away that something is there.
    QTest::newRow("out of the folder") << 3 << (logs + QStringList{ QStringLiteral("--name"), QStringLiteral("../etc/secret") })
                                       << "result 10 no such file" << QByteArray();
    QTest::newRow("parent folder") << 3 << (logs + QStringList{ QStringLiteral("--name"), QStringLiteral("..") }) << "result 10 no such file"
                                   << QByteArray();
    // The name itself is harmless and lies in the folder; what rules it out is that it is a link
    // to /etc/secret.
    QTest::newRow("a link") << 3 << (logs + QStringList{ QStringLiteral("--name"), QStringLiteral("link.log") }) << "result 10 no such file"
                            << QByteArray();
    QTest::newRow("download right only") << 2 << logs << "result 1 FETCH needs the upload history right" << QByteArray();
}

void tst_PcLinkServer::fetchSendsLogsAndHistory()
{
    QFETCH(int, user);
    QFETCH(QStringList, request);
    QFETCH(QString, last);
    QFETCH(QByteArray, fetched);
    const auto write = [this](const char *path, const QByteArray &bytes) {
        const QString file = m_root->filePath(QString::fromLatin1(path));
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    QVERIFY(write("/logs/run.log", "log lines"));
    QVERIFY(write("/history/alarms.db", "history"));
    QVERIFY(write("/etc/secret", "secret"));
    QVERIFY(QFile::link(m_root->filePath(QStringLiteral("/etc/secret")), m_root->filePath(QStringLiteral("/logs/link.log"))));
    // Indexed by the user number, so the order has to be that of the link's users: 0 local, 1
    // upload, 2 download, 3 upload history.
    const char *const keys[] = { "password/local", "password/upload", "password/download", "password/uploadHistory" };
    {
        QSettings ini(projectIni(), QSettings::IniFormat);
        ini.setValue(QString::fromLatin1(keys[user]), PasswordDigest::hash(QStringLiteral("pw")));
    }
    startServer();
    const QString out = m_root->filePath(QStringLiteral("/pc/fetched"));
    QDir().mkpath(QFileInfo(out).absolutePath());
    // The mid() applies to the last list alone. With --name it starts at 0 and keeps both "--out"
    // and the path; without it, it starts at 2 and leaves nothing, as a listing writes no file.
    const ClientRun run = runClient(tcp() + QStringList{ QStringLiteral("--user"), QString::number(user), QStringLiteral("--password"),
                                                         QStringLiteral("pw") } + request + QStringList{ QStringLiteral("--out"), out }.mid(request.contains(QStringLiteral("--name")) ? 0 : 2));
    QVERIFY2(run.lines.value(run.lines.size() - 1) == last, qPrintable(run.lines.join(QLatin1Char('|'))));
    QFile got(out);
    // No content expected means no file at all: neither a refusal nor a listing may leave an empty
    // one at the PC.
    if (fetched.isEmpty()) {
        QVERIFY(!got.exists());
    } else {
        QVERIFY(got.open(QIODevice::ReadOnly));
        QCOMPARE(got.readAll(), fetched);
    }
}

// The archive sent to the PC is not a plain copy of the folder. runtime.ini.upload goes out under
// the name runtime.ini, the password group is dropped and the .bk copy stays behind.
void tst_PcLinkServer::uploadReturnsTheProjectWithoutPasswords()
{
    const QString folder = m_install->projectFolder();
    {
        QSettings ini(projectIni(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("password/upload"), PasswordDigest::hash(QStringLiteral("up")));
        ini.setValue(QStringLiteral("password/download"), PasswordDigest::hash(QStringLiteral("down")));
        // The panel's own value is 7 and the downloaded one is 3, so the value in the archive
        // shows which of the two files was packed.
        ini.setValue(QStringLiteral("StartScreen"), 7);
    }
    // What the PC tool downloaded: sent back in place of the panel's own.
    QFile upload(folder + QStringLiteral("/runtime.ini.upload"));
    QVERIFY(upload.open(QIODevice::WriteOnly));
    upload.write("[General]\nStartScreen=3\n[password]\nlocal=583920\n");
    upload.close();
    // The backup holds the password digests too, so leaving it out matters as much as cleaning
    // runtime.ini. QFile::copy does not overwrite and would report an existing target as a
    // failure.
    QVERIFY(QFile::copy(projectIni(), folder + QStringLiteral("/runtime.ini.bk")));
    startServer();
    const QString out = m_root->filePath(QStringLiteral("/pc/uploaded.zip"));
    QDir().mkpath(QFileInfo(out).absolutePath());
    const ClientRun run = runClient(tcp() + QStringList{ QStringLiteral("--user"), QStringLiteral("1"), QStringLiteral("--password"),
                                                         QStringLiteral("up"), QStringLiteral("upload"), out });
    // The client checks size and CRC (zlib's) of what it got.
    QVERIFY2(run.lines.value(run.lines.size() - 1).startsWith(QStringLiteral("result 0 uploaded")), qPrintable(run.lines.join('|')));
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 { QStringLiteral("-c"),
                   QStringLiteral("import sys,zipfile;z=zipfile.ZipFile(sys.argv[1]);print(sorted(z.namelist()));"
                                  "print(z.read('runtime.ini').decode())"), out });
    QVERIFY(python.waitForFinished(20000));
    const QString listing = QString::fromUtf8(python.readAllStandardOutput());
    // Compares with Python's printout of the sorted names. The closing bracket is part of the
    // text, so a third file in the archive would fail here.
    QVERIFY2(listing.startsWith(QStringLiteral("['runtime.db', 'runtime.ini']")), qPrintable(listing));
    QVERIFY2(listing.contains(QStringLiteral("StartScreen=3")), qPrintable(listing));
    // Searches names and content together and in any case, so neither the group's heading nor a
    // key with that word may be left.
    QVERIFY2(!listing.contains(QStringLiteral("password"), Qt::CaseInsensitive), qPrintable(listing));
    QVERIFY(!listing.contains(QStringLiteral("583920")));
}

// Works on UploadArchive alone, without server or client. lastWasRebuilt tells whether the latest
// prepare packed anew or kept the archive from before.
void tst_PcLinkServer::uploadArchiveIsReusedUntilTheProjectChanges()
{
    const QString db = m_install->projectFolder() + QStringLiteral("/runtime.db");
    // What init wrote is plain text and not an SQLite database, so it has to go before the tables
    // can be created.
    QFile::remove(db);
    sqliteQuery(db, QStringLiteral("CREATE TABLE t (a); INSERT INTO t VALUES (1);"));
    UploadArchive archive(QStringLiteral("/tmp/"), QStringLiteral("/home/velantra/default/"));
    QVERIFY(archive.prepare(true));
    QVERIFY(archive.lastWasRebuilt());
    QVERIFY(archive.prepare(true));
    QVERIFY(!archive.lastWasRebuilt());
    // A row written by another process changes the file: the next upload packs anew.
    QTest::qWait(20);
    sqliteQuery(db, QStringLiteral("INSERT INTO t VALUES (2);"));
    QVERIFY(archive.prepare(true));
    QVERIFY(archive.lastWasRebuilt());
    // An archive changed behind the panel's back is not reused either.
    QFile zip(archive.archivePath());
    // One byte is added at the end while the project stays as it is, so the rebuild can only come
    // from a look at the archive itself.
    QVERIFY(zip.open(QIODevice::Append));
    zip.write("x");
    zip.close();
    QVERIFY(archive.prepare(true));
    QVERIFY(archive.lastWasRebuilt());
}

void tst_PcLinkServer::networkFailureIsReported_data()
{
    QTest::addColumn<int>("commandExit");
    QTest::addColumn<bool>("reported");
    QTest::newRow("address taken") << 0 << false;
    QTest::newRow("board refuses") << 1 << true;
}

// Compares two ways of applying the same network settings: the reporting one records a failed
// command in setIpFail, the plain one does not. No server is needed.
void tst_PcLinkServer::networkFailureIsReported()
{
    QFETCH(int, commandExit);
    QFETCH(bool, reported);
    // A precondition: on a device type without Ethernet there might be nothing to apply, and the
    // case would prove nothing.
    QVERIFY(HMIMetaInfo::hasEthernet(HMIMetaInfo::deviceType()));
    QVERIFY(m_root->makeDir(QStringLiteral("/etc")));
    {
        QSettings ini(projectIni(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("AutoChangeIPEnable"), true);
        ini.setValue(QStringLiteral("AutoIp"), true);
    }
    // The exit code that the recorded commands return from here on. It goes back to 0 before the
    // first check, which could leave the case early.
    m_commands.setResult(commandExit);
    MainWidget::applyNetworkSettingsReporting();
    m_commands.setResult(0);
    // Asking for an address automatically runs udhcpc, once in either row: a failure is reported,
    // not tried again.
    QVERIFY(m_commands.commandLines().filter(QStringLiteral("udhcpc")).size() == 1);
    QCOMPARE(RuntimeSettings::value("setIpFail", false).toBool(), reported);
    // The plain variant at start reports nothing.
    RuntimeSettings::setValue("setIpFail", false);
    // The command fails here in both rows, so a flag that stays false means the failure was not
    // reported, not that there was none.
    m_commands.setResult(1);
    MainWidget::applyNetworkSettings();
    m_commands.setResult(0);
    QCOMPARE(RuntimeSettings::value("setIpFail", false).toBool(), false);
}

// The list holds the calibrate flag of each turn of the panel: one true for a parked project, no
// entry where nothing is parked.
void tst_PcLinkServer::parkedProjectTurnsThePanel_data()
{
    QTest::addColumn<QString>("parked");   // empty: nothing parked
    QTest::addColumn<QList<bool>>("rotations");
    QTest::newRow("project parked by an update") << "/logs/project.zip" << QList<bool>{ true };
    QTest::newRow("project parked from the network") << "/logs/newproject.zip" << QList<bool>{ true };
    QTest::newRow("nothing parked") << QString() << QList<bool>();
}

// A project parked by an earlier update is installed as the server starts:
// the panel is turned for it, with calibration; a start without one leaves
// the panel as the main widget set it.
void tst_PcLinkServer::parkedProjectTurnsThePanel()
{
    QFETCH(QString, parked);
    QFETCH(QList<bool>, rotations);
    if (!parked.isEmpty()) {
        QDir().mkpath(m_root->filePath(QStringLiteral("/logs")));
        QVERIFY(makeArchive(m_root->filePath(parked), { QStringLiteral("--file"), QStringLiteral("screen.dat=parked screen") }));
    }
    startServer();
    // Checked without waiting, as the turn and the installation are finished when start() returns.
    QCOMPARE(m_rotations, rotations);
    QCOMPARE(QFileInfo::exists(m_install->projectFolder() + QStringLiteral("/screen.dat")), !parked.isEmpty());
}

// "<out>" stands for a path that is known only once the row runs. `last` is compared as a
// beginning, so "result 1" covers any text after the code.
void tst_PcLinkServer::accessIsAskedOnThePanel_data()
{
    QTest::addColumn<int>("user");
    QTest::addColumn<QStringList>("request");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("last");
    const QStringList upload{ QStringLiteral("upload"), QStringLiteral("<out>") };
    const QStringList logs{ QStringLiteral("fetch"), QStringLiteral("logs") };
    const QString sendProject = QStringLiteral("Send the project to 127.0.0.1?");
    const QString sendLogs = QStringLiteral("Send the logs and history to 127.0.0.1?");
    QTest::newRow("upload, Yes") << 1 << upload << "Yes" << sendProject << "result 0 uploaded";
    QTest::newRow("upload, No") << 1 << upload << "No" << sendProject << "result 1 GET needs the upload right";
    QTest::newRow("history, Yes") << 3 << logs << "Yes" << sendLogs << "file run.log 9";
    QTest::newRow("history, No") << 3 << logs << "No" << sendLogs << "result 1 FETCH needs the upload history right";
    QTest::newRow("download, No") << 2 << QStringList{ QStringLiteral("factory") } << "No"
                                  << "Accept a download from 127.0.0.1? It may also set the clock, use the serial tunnel, "
                                     "run the factory test, stop and start the runtime."
                                  << "result 1";
    // User 0 may do all of it: the question says so.
    QTest::newRow("full access, No") << 0 << logs << "No"
                                     << "Give 127.0.0.1 full access: download of projects and firmware, upload of the "
                                        "project, logs and history, the serial tunnel, the factory test, stop and start "
                                        "of the runtime?"
                                     << "result 1 FETCH needs the upload history right";
}

// A panel as it comes (no transfer password): each right is asked on the
// panel, in words that say what leaves it, and Yes or No decides; the
// question goes with the answer.
void tst_PcLinkServer::accessIsAskedOnThePanel()
{
    QFETCH(int, user);
    QFETCH(QStringList, request);
    QFETCH(QString, button);
    QFETCH(QString, question);
    QFETCH(QString, last);
    QDir().mkpath(m_root->filePath(QStringLiteral("/logs")));
    {
        QFile log(m_root->filePath(QStringLiteral("/logs/run.log")));
        QVERIFY(log.open(QIODevice::WriteOnly));
        log.write("log lines");
    }
    if (user == ServerAutoRun::UserLocal) {
        // Emptied at the panel, as the others come.
        QSettings ini(projectIni(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("password/local"), QString());
    }
    // Without the confirm function the server shows its own box, which is what this case is about.
    startServer(false);
    const QString out = m_root->filePath(QStringLiteral("/pc/back.zip"));
    QDir().mkpath(QFileInfo(out).absolutePath());
    request.replaceInStrings(QStringLiteral("<out>"), out);
    QStringList asked;
    // Run on each turn of runClient, it looks for a visible access question and answers the first
    // one it finds. Once `asked` has an entry it does nothing more, so a box that is still closing
    // is not clicked again.
    const auto operatorAtThePanel = [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<MessageDlg *>(widget);
            if (!box || box->objectName() != QLatin1String("accessQuestion") || !box->isVisible() || !asked.isEmpty())
                continue;
            // The text is taken before the click, as the click ends the question.
            asked << box->text();
            for (QPushButton *b : box->findChildren<QPushButton *>()) {
                if (b->isVisible() && b->text() == button)
                    QTest::mouseClick(b, Qt::LeftButton);
            }
        }
    };
    // --go-on has the client send its request even after a refused logon, so with a No the refusal
    // of the request itself can be seen as well.
    const ClientRun run = runClient(tcp() + QStringList{ QStringLiteral("--user"), QString::number(user), QStringLiteral("--go-on") }
                                        + request,
                                    operatorAtThePanel);
    QCOMPARE(asked, QStringList{ question });
    QVERIFY2(run.lines.value(run.lines.size() - 1).startsWith(last), qPrintable(run.lines.join(QLatin1Char('|'))));
    QCOMPARE(run.lines.contains(QStringLiteral("auth 0")), button == QLatin1String("Yes"));
    // Only the accepted upload leaves a file at the PC. The rows for logs ask for a listing and
    // write none.
    QCOMPARE(QFile::exists(out), user == 1 && button == QLatin1String("Yes"));
    const auto questionLeft = [] {
        const QWidgetList windows = QApplication::topLevelWidgets();
        return std::any_of(windows.begin(), windows.end(),
                           [](const QWidget *w) { return w->objectName() == QLatin1String("accessQuestion"); });
    };
    // A closed box may live on until the event loop deletes it, so this waits until none is left,
    // hidden ones included.
    QTRY_VERIFY(!questionLeft());
}

// One row for each user and screen. The questions differ in length, and the larger font on the
// larger screen changes where they wrap.
void tst_PcLinkServer::questionShowsWhole_data()
{
    QTest::addColumn<int>("user");
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("fontPixels");
    // The panel's screens and the font size the supervisor takes for each.
    const QList<QPair<QSize, int>> screens{ { QSize(800, 480), 18 }, { QSize(1024, 600), 26 } };
    for (const auto &screen : screens) {
        for (int user = ServerAutoRun::UserLocal; user <= ServerAutoRun::UserUploadHistory; ++user) {
            QTest::addRow("user %d, %dx%d", user, screen.first.width(), screen.first.height())
                << user << screen.first << screen.second;
        }
    }
}

// Every user's question shows whole on the panel's screen: the text wraps,
// and the box is as tall as the wrapped text needs, within the screen.
void tst_PcLinkServer::questionShowsWhole()
{
    QFETCH(int, user);
    QFETCH(QSize, screen);
    QFETCH(int, fontPixels);
    // Held by the case's object and not by a local variable, as the server's boxes are on it and
    // the server is deleted only in cleanup.
    m_screen = std::make_unique<PanelScreen>(screen);
    PanelAutostartMetaDate::setPanelScreen(m_screen.get());
    const QFont before = QApplication::font();
    // The panel's own face, as the supervisor sets it.
    QFont font(QFontInfo(QFont(QStringLiteral("Droid Sans Fallback"))).family());
    font.setPixelSize(fontPixels);
    // Set before the server starts, so that the question is laid out with this font. The guard
    // below puts the old one back on each way out, including a failed check.
    QApplication::setFont(font);
    const auto restore = qScopeGuard([&before] { QApplication::setFont(before); });
    if (user == ServerAutoRun::UserLocal) {
        QSettings ini(projectIni(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("password/local"), QString());
    }
    startServer(false);
    QString seen;
    const auto operatorAtThePanel = [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<MessageDlg *>(widget);
            if (!box || box->objectName() != QLatin1String("accessQuestion") || !box->isVisible() || !seen.isEmpty())
                continue;
            const auto labels = box->findChildren<QLabel *>();
            // The box may hold several labels; the one showing the question is found by its text.
            const auto text = std::find_if(labels.begin(), labels.end(),
                                           [box](const QLabel *l) { return l->text() == box->text(); });
            QVERIFY(text != labels.end());
            const QLabel *label = *text;
            // Set before the geometry is checked. A failed check leaves only this lambda, and with
            // `seen` filled the later turns do not repeat the same failure.
            seen = label->text();
            const QRect room(QPoint(0, 0), m_screen->logicalSize());
            QVERIFY2(room.contains(box->geometry()), qPrintable(QStringLiteral("box %1,%2 %3x%4")
                                                                     .arg(box->x()).arg(box->y())
                                                                     .arg(box->width()).arg(box->height())));
            QVERIFY(box->rect().contains(label->geometry()));
            QVERIFY(label->wordWrap());
            // The height the wrapped text needs at the width the label really got. If it is more
            // than the label's height, the last lines are cut off.
            const int needed = label->heightForWidth(label->width());
            QVERIFY2(needed <= label->height(), qPrintable(QStringLiteral("the text needs %1 px at width %2, has %3")
                                                              .arg(needed).arg(label->width()).arg(label->height())));
            // The No ends the question, so the client gets its answer and need not wait for the
            // question to run out.
            for (QPushButton *b : box->findChildren<QPushButton *>()) {
                if (b->isVisible() && b->text() == QLatin1String("No"))
                    QTest::mouseClick(b, Qt::LeftButton);
            }
        }
    };
    runClient(tcp() + QStringList{ QStringLiteral("--user"), QString::number(user), QStringLiteral("hello") },
              operatorAtThePanel);
    // The checks above run only if a box was found. Without this line a question that never showed
    // would pass as a success.
    QVERIFY(!seen.isEmpty());
}

// A stranger that connects and sends three bytes holds nothing: the PC
// tool's HELLO is answered beside it at once (well within the link's
// crowded bound), and the stranger's connection is left alone.
void tst_PcLinkServer::strangerDoesNotHoldTheLink()
{
    startServer();
    QTcpSocket stranger;
    stranger.connectToHost(QHostAddress::LocalHost, m_server->linkPort(1));
    QVERIFY(stranger.waitForConnected(5000));
    stranger.write("VP\x01");
    QVERIFY(stranger.waitForBytesWritten(5000));
    // Started before the tool connects, so the time for being let in beside the stranger counts as
    // well.
    QElapsedTimer waited;
    waited.start();
    QTcpSocket tool;
    tool.connectToHost(QHostAddress::LocalHost, m_server->linkPort(1));
    QVERIFY(tool.waitForConnected(5000));
    tool.write(PcLinkFrameCodec::encode(PcLinkFrameCodec::Hello, QByteArray()));
    PcLinkFrameCodec codec;
    PcLinkFrameCodec::Frame answer;
    bool answered = false;
    // An answer may arrive in pieces: each call hands the new bytes to the codec, which says Whole
    // once a full frame is there. The result is kept because the QTRY macro may evaluate its
    // condition again after it has come true, when there is nothing left to read.
    const auto answerCame = [&] {
        if (!answered) {
            codec.append(tool.readAll());
            answered = codec.next(&answer) == PcLinkFrameCodec::Whole;
        }
        return answered;
    };
    // A generous limit, so that a slow answer still arrives and its time can be shown; the bound
    // that counts is the one on `waited` below.
    QTRY_VERIFY_WITH_TIMEOUT(answerCame(), 30000);
    QCOMPARE(int(answer.type), int(PcLinkFrameCodec::HelloAnswer));
    QVERIFY2(waited.elapsed() < ServerAutoRun::kCrowdedIdleMs, qPrintable(QString::number(waited.elapsed())));
    QCOMPARE(stranger.state(), QAbstractSocket::ConnectedState);
}

// After a No, the same address is refused unasked for a while, and the
// supervisor's own log says so, as it says every answer at the panel.
void tst_PcLinkServer::refusalsUnaskedAreLogged()
{
    QVERIFY(m_root->makeDir(QStringLiteral("/logs/PanelAutoStart")));
    const QString logFile = m_root->filePath(QStringLiteral("/logs/PanelAutoStart/PanelAutoStart.txt"));
    // The logger lives on this function's stack while the server lives until cleanup. The guard
    // below takes it out of the shared pointer first, as it is destroyed before the logger.
    TLoger logger(logFile);
    PanelAutostartMetaDate::setLogger(&logger);
    const auto noLogger = qScopeGuard([] { PanelAutostartMetaDate::setLogger(nullptr); });
    startServer();
    // A file that cannot be opened yet reads as empty text, so the wait at the end simply tries
    // again.
    const auto logText = [&logFile] {
        QFile f(logFile);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    const QStringList factory{ QStringLiteral("--user"), QStringLiteral("2"), QStringLiteral("--go-on"), QStringLiteral("factory") };
    // m_answer is still false from init, so this first run is asked about and gets the No that
    // starts the pause.
    const ClientRun refused = runClient(tcp() + factory);
    QVERIFY2(refused.lines.contains(QStringLiteral("auth 2")), qPrintable(refused.lines.join(QLatin1Char('|'))));
    QCOMPARE(m_asked, QStringList{ QStringLiteral("127.0.0.1") });
    const ClientRun again = runClient(tcp() + factory);
    QVERIFY2(again.lines.contains(QStringLiteral("auth 2")), qPrintable(again.lines.join(QLatin1Char('|'))));
    // Still one question after two runs: the second refusal, with the same auth 2 for the client,
    // did not reach the operator.
    QCOMPARE(m_asked.size(), 1);
    QTRY_VERIFY2(logText().contains(QStringLiteral("download from 127.0.0.1 not asked at the panel: refused or unanswered there lately")),
                 qPrintable(logText()));
}

// Builds the program around a QApplication, which the widgets need. The moc file is included below
// because a class with Q_OBJECT that is declared in a .cpp has its generated code compiled
// together with it.
QTEST_MAIN(tst_PcLinkServer)
#include "tst_PcLinkServer.moc"
