// The clock page through the supervisor on a display of its own, driven with
// xdotool: the year wheel moved and applied (the host build records the
// "date -s" instead of setting the clock), the time zone turned to China and
// applied, and the time-server client switched on against a loopback
// chronyd, whose time then comes back in the panel's zone.

#include "ChildProcess.h"
#include "ClientRemoteCall.h"
#include "DemoProject.h"
#include "FreePort.h"
#include "OwnXvfb.h"
#include "PanelInstall.h"
#include "PanelRootDir.h"
#include "PeerProcess.h"
#include "SupervisedPanel.h"
#include "TestTimeScale.h"
#include "XdoDisplay.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

namespace {

const int StartWaitMs = scaledMs(90000);
const int WaitMs = scaledMs(20000);
// The demo's start screen: "Settings"; the menu's "Time/TimeZone" (first row,
// first column on the 800 x 480 panel); the clock page's tabs, the year
// wheel's next year, the zone list and the time-server fields.
const QPoint kStartToSettings(755, 342);
const QPoint kMenuDateTime(85, 110);
const QPoint kZoneTab(267, 84);
const QPoint kNtpTab(441, 84);
const QPoint kNextYear(132, 330);
const QPoint kZoneList(400, 131);
const QPoint kNtpEnable(30, 128);
const QPoint kServerField(400, 196);
const QPoint kApply(400, 440);

// The clock set by the host build's recorded commands, in order.
QStringList recordedDates(const QString &text)
{
    QStringList dates;
    static const QRegularExpression line(QStringLiteral("command recorded, not run: date -s (\\S+ \\S+)"));
    auto it = line.globalMatch(text);
    while (it.hasNext())
        dates << it.next().captured(1);
    return dates;
}

// A chronyd of its own on loopback: its own time, no clock control, no
// command port, no pool.
class LoopbackChronyd
{
public:
    bool start()
    {
        const QString chronyd = QStandardPaths::findExecutable(QStringLiteral("chronyd"), { QStringLiteral("/usr/sbin"), QStringLiteral("/sbin") });
        if (chronyd.isEmpty() || !m_folder.isValid())
            return false;
        port = freePort();
        QFile file(m_folder.filePath(QStringLiteral("chrony.conf")));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(QStringLiteral("port %1\nbindaddress 127.0.0.1\nallow 127.0.0.1\nlocal stratum 8\ncmdport 0\n"
                                  "bindcmdaddress /\npidfile %2/chronyd.pid\n")
                       .arg(port)
                       .arg(m_folder.path())
                       .toLatin1());
        file.close();
        QStringList arguments{ QStringLiteral("-d"), QStringLiteral("-x"), QStringLiteral("-f"), file.fileName() };
        if (::geteuid() == 0)
            arguments << QStringLiteral("-u") << QStringLiteral("root");
        m_server = std::make_unique<PeerProcess>(chronyd, arguments);
        return m_server->start(QString());
    }

    quint16 port = 0;

private:
    QTemporaryDir m_folder;
    std::unique_ptr<PeerProcess> m_server;
};

} // namespace

class tst_SupervisorDateTime : public QObject
{
    Q_OBJECT

private slots:
    void clockZoneAndServer();

private:
    bool waitForLog(qint64 from, const QString &text);
    bool openPage(const QString &grab);
    bool typeInto(const QPoint &field, const QString &text);

    QString m_logFile;
};

bool tst_SupervisorDateTime::waitForLog(qint64 from, const QString &text)
{
    return QTest::qWaitFor([&] { return readText(m_logFile).mid(int(from)).contains(text); }, WaitMs);
}

bool tst_SupervisorDateTime::openPage(const QString &grab)
{
    const qint64 from = QFileInfo(m_logFile).size();
    if (!clickAt(kMenuDateTime) || !waitForLog(from, QStringLiteral("settings panel: page 2")))
        return false;
    QTest::qWait(scaledMs(1500));
    saveGrab(grabDisplay(), grab);
    return true;
}

bool tst_SupervisorDateTime::typeInto(const QPoint &field, const QString &text)
{
    // The field brings up the keyboard over the page: what it holds is
    // erased, the text typed and Enter hands it to the field.
    if (!clickAt(field))
        return false;
    QTest::qWait(scaledMs(800));
    if (!xdotool({ "key", "--delay", "40", "--repeat", "20", "BackSpace" }) || !xdotool({ "type", "--delay", "80", text }))
        return false;
    QTest::qWait(scaledMs(300));
    const bool entered = xdotool({ "key", "Return" });
    QTest::qWait(scaledMs(800));
    return entered;
}

void tst_SupervisorDateTime::clockZoneAndServer()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    LoopbackChronyd chronyd;
    const bool haveServer = chronyd.start();
    if (haveServer)
        qputenv("PANEL_NTP_PORT", QByteArray::number(chronyd.port));
    PanelRootDir root;
    PanelInstall install(root);
    QVERIFY(installSupervisedPanel(root, install));
    PeerProcess simulator(PeerProcess::testProgram(QStringLiteral("ModbusSimulator")), { QStringLiteral("--tcp"), QStringLiteral("0") });
    QVERIFY2(simulator.start("ready"), qPrintable(simulator.errorString()));
    const quint16 controllerPort = quint16(simulator.readyLine().section(' ', -1).toInt());
    QString error;
    QVERIFY2(buildDemoProject(QStringLiteral(PANEL_DEMO_DESCRIPTION), install.projectFolder(), controllerPort, &error),
             qPrintable(error));
    QVERIFY(install.useTestPanelSettings());
    const QString runtimeIni = QDir(install.projectFolder()).filePath(QStringLiteral("runtime.ini"));
    {
        QSettings ini(runtimeIni, QSettings::IniFormat);
        ini.setValue(QStringLiteral("password/local"), QStringLiteral("1"));
        ini.setValue(QStringLiteral("TimeZone"), QStringLiteral("UTC"));
        ini.setValue(QStringLiteral("NTP/Enable"), false);
    }
    const quint16 serverPort = freePort();
    const QString diagnostics = root.filePath(QStringLiteral("/supervisor-diagnostics.txt"));
    // The panel's clock an hour off: the time server's answer then differs
    // from it and is set (a clock already right is left alone).
    qputenv("PANEL_TEST_CLOCK_OFFSET_MS", "3600000");
    TestSupervisor running(install, serverPort, 0, diagnostics);
    qunsetenv("PANEL_TEST_CLOCK_OFFSET_MS");
    QVERIFY(running.started());
    m_logFile = root.filePath(QStringLiteral("/logs/PanelAutoStart/PanelAutoStart.txt"));
    const ClientRemoteCall client(serverPort, 1000);
    QTRY_VERIFY2_WITH_TIMEOUT(childPid(running.process.processId(), "PanelRuntime") != 0 && client.checkRuntimeStatus(),
                              qPrintable(readText(m_logFile)), StartWaitMs);
    QTest::qWait(scaledMs(3000));

    // "Settings", the password, the menu, "Time/TimeZone".
    const qint64 from = QFileInfo(m_logFile).size();
    QVERIFY(clickAt(kStartToSettings));
    QTest::qWait(scaledMs(2500));
    QProcess search;
    search.start(QStringLiteral("xdotool"), { "search", "--onlyvisible", "--name", "^PanelAutoStart$" });
    QVERIFY(search.waitForFinished(WaitMs));
    const QString window = QString::fromLatin1(search.readAllStandardOutput()).split('\n').value(0).trimmed();
    QVERIFY2(!window.isEmpty(), "the supervisor's window");
    QVERIFY(xdotool({ "windowfocus", "--sync", window }));
    QVERIFY(xdotool({ "type", "--delay", "80", "1" }));
    QVERIFY(xdotool({ "key", "Return" }));
    QVERIFY2(waitForLog(from, QStringLiteral("settings panel: page 1")), qPrintable(readText(m_logFile).mid(int(from))));
    QTest::qWait(scaledMs(1000));
    QVERIFY2(openPage(QStringLiteral("datetime_clock.png")), qPrintable(readText(m_logFile).mid(int(from))));

    // The year wheel one on, Apply: the clock set to next year, the menu again.
    QVERIFY(clickAt(kNextYear));
    QTest::qWait(scaledMs(800));
    saveGrab(grabDisplay(), QStringLiteral("datetime_next_year.png"));
    qint64 applied = QFileInfo(m_logFile).size();
    QVERIFY(clickAt(kApply));
    QVERIFY2(waitForLog(applied, QStringLiteral("settings panel: page 1")), qPrintable(readText(m_logFile).mid(int(applied))));
    QTRY_VERIFY2_WITH_TIMEOUT(!recordedDates(readText(diagnostics)).isEmpty(), "no clock set", WaitMs);
    const QString set = recordedDates(readText(diagnostics)).first();
    // The page shows the panel's local clock: this year, a day either side.
    const int shownYear = set.left(4).toInt() - 1;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QVERIFY2(shownYear == now.addDays(-1).date().year() || shownYear == now.addDays(1).date().year(), qPrintable(set));
    QVERIFY(readText(diagnostics).contains(QStringLiteral("command recorded, not run: hwclock -w")));

    // The zone list turned to China, Apply: the project's zone, the board's.
    QVERIFY(openPage(QStringLiteral("datetime_again.png")));
    QVERIFY(clickAt(kZoneTab));
    QTest::qWait(scaledMs(800));
    // Down the list from "( UTC )" (entry 14) to "( UTC+08:00 )" (entry 27),
    // a notch of the wheel a step.
    QVERIFY(xdotool({ "mousemove", QString::number(kZoneList.x()), QString::number(kZoneList.y()) }));
    QVERIFY(xdotool({ "click", "--repeat", "13", "--delay", "150", "5" }));
    QTest::qWait(scaledMs(800));
    saveGrab(grabDisplay(), QStringLiteral("datetime_zone.png"));
    applied = QFileInfo(m_logFile).size();
    QVERIFY(clickAt(kApply));
    QVERIFY2(waitForLog(applied, QStringLiteral("settings panel: page 1")), qPrintable(readText(m_logFile).mid(int(applied))));
    QCOMPARE(QSettings(runtimeIni, QSettings::IniFormat).value(QStringLiteral("TimeZone")).toString(),
             QStringLiteral("UTC+08:00"));
    QCOMPARE(readText(root.filePath(QStringLiteral("/etc/timezone"))), QStringLiteral("export TZ='UTC+08:00'\n"));

    if (!haveServer)
        QSKIP("chronyd is not installed (scripts/deps.sh installs chrony): the time-server step is left out");
    // The time-server client on, at the loopback chronyd, every 5 s: its
    // time comes back as the panel's clock in the panel's zone.
    QVERIFY(openPage(QStringLiteral("datetime_again2.png")));
    QVERIFY(clickAt(kNtpTab));
    QTest::qWait(scaledMs(800));
    QVERIFY(clickAt(kNtpEnable));
    QTest::qWait(scaledMs(500));
    QVERIFY(typeInto(kServerField, QStringLiteral("127.0.0.1")));
    saveGrab(grabDisplay(), QStringLiteral("datetime_server.png"));
    const int before = recordedDates(readText(diagnostics)).size();
    applied = QFileInfo(m_logFile).size();
    QVERIFY(clickAt(kApply));
    QVERIFY2(waitForLog(applied, QStringLiteral("settings panel: page 1")), qPrintable(readText(m_logFile).mid(int(applied))));
    const QSettings ini(runtimeIni, QSettings::IniFormat);
    QCOMPARE(ini.value(QStringLiteral("NTP/Enable")).toBool(), true);
    QCOMPARE(ini.value(QStringLiteral("NTP/ServerAdress")).toString(), QStringLiteral("127.0.0.1"));
    QTRY_VERIFY2_WITH_TIMEOUT(recordedDates(readText(diagnostics)).size() > before,
                              qPrintable(readText(diagnostics).right(2000)), WaitMs);
    const QString fromServer = recordedDates(readText(diagnostics)).at(before);
    const QDateTime recorded = QDateTime::fromString(fromServer, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    const QDateTime expected = QDateTime::currentDateTimeUtc().addSecs(8 * 3600);
    QVERIFY2(qAbs(QDateTime(recorded.date(), recorded.time(), Qt::UTC).secsTo(expected)) <= scaledMs(3000) / 1000,
             qPrintable(fromServer));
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
    tst_SupervisorDateTime test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SupervisorDateTime.moc"
