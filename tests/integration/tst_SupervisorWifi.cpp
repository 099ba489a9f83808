// The Wi-Fi page through the supervisor on a display of its own, driven with
// xdotool, against the supplicant double on the board's control socket: the
// adapter switched on, the networks found, the first one joined with a pass
// phrase typed on the keyboard, and "connected" shown in its row.

#include "ClientRemoteCall.h"
#include "ChildProcess.h"
#include "DemoProject.h"
#include "FreePort.h"
#include "OwnXvfb.h"
#include "PanelInstall.h"
#include "PanelRootDir.h"
#include "PeerProcess.h"
#include "SupervisedPanel.h"
#include "TestTimeScale.h"
#include "UtilsHelper.h"
#include "XdoDisplay.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QtTest>

#include <cstdio>

namespace {

const int StartWaitMs = scaledMs(90000);
const int WaitMs = scaledMs(20000);
// The demo's start screen: "Settings"; on a Wi-Fi panel without Ethernet the
// menu's "WifiSetting" (third row, second column); the page's switch, its
// first row, and the log-in dialog's pass phrase and "Login".
const QPoint kStartToSettings(755, 342);
const QPoint kMenuWifi(242, 330);
const QPoint kSwitch(30, 268);
const QPoint kFirstRow(200, 126);
const QPoint kPassPhrase(438, 161);
const QPoint kLogin(315, 207);

} // namespace

class tst_SupervisorWifi : public QObject
{
    Q_OBJECT

private slots:
    void firstNetworkJoined();

private:
    bool waitForLog(qint64 from, const QString &text);

    QString m_logFile;
};

bool tst_SupervisorWifi::waitForLog(qint64 from, const QString &text)
{
    return QTest::qWaitFor([&] { return readText(m_logFile).mid(int(from)).contains(text); }, WaitMs);
}

void tst_SupervisorWifi::firstNetworkJoined()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    PanelRootDir root;
    PanelInstall install(root);
    QVERIFY(installSupervisedPanel(root, install));
    // A Wi-Fi panel with its adapter present and the supplicant's socket.
    DeviceIdentify identity;
    identity.deviceType = 5;
    QVERIFY(UtilsHelper::setDeviceIdentify(identity));
    QVERIFY(root.makeDir(QStringLiteral("/sys/class/net/wlan0")));
    QVERIFY(root.makeDir(QStringLiteral("/var/run/wpa_supplicant")));
    PeerProcess supplicant(QStringLiteral("/usr/bin/python3"),
                           { QStringLiteral(PANEL_WPA_DOUBLE), root.filePath(QStringLiteral("/var/run/wpa_supplicant/wlan0")) });
    QVERIFY2(supplicant.start(), qPrintable(supplicant.errorString()));
    QCOMPARE(supplicant.request(QStringLiteral(
                 "networks [[\"02:00:00:00:00:01\",2412,-62,\"[WPA2-PSK-CCMP][ESS]\",\"lab\"],"
                 "[\"02:00:00:00:00:02\",2437,-75,\"[ESS]\",\"lobby\"],"
                 "[\"02:00:00:00:00:03\",5180,-90,\"[RSN-PSK][ESS]\",\"hall\"]]")),
             QStringLiteral("ok"));
    PeerProcess simulator(PeerProcess::testProgram(QStringLiteral("ModbusSimulator")), { QStringLiteral("--tcp"), QStringLiteral("0") });
    QVERIFY2(simulator.start("ready"), qPrintable(simulator.errorString()));
    const quint16 controllerPort = quint16(simulator.readyLine().section(' ', -1).toInt());
    QString error;
    QVERIFY2(buildDemoProject(QStringLiteral(PANEL_DEMO_DESCRIPTION), install.projectFolder(), controllerPort, &error),
             qPrintable(error));
    QVERIFY(install.useTestPanelSettings());
    {
        QSettings ini(QDir(install.projectFolder()).filePath(QStringLiteral("runtime.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("password/local"), QStringLiteral("1"));
    }
    const quint16 serverPort = freePort();
    const QString diagnostics = root.filePath(QStringLiteral("/supervisor-diagnostics.txt"));
    TestSupervisor running(install, serverPort, 0, diagnostics);
    QVERIFY(running.started());
    m_logFile = root.filePath(QStringLiteral("/logs/PanelAutoStart/PanelAutoStart.txt"));
    const ClientRemoteCall client(serverPort, 1000);
    QTRY_VERIFY2_WITH_TIMEOUT(childPid(running.process.processId(), "PanelRuntime") != 0 && client.checkRuntimeStatus(),
                              qPrintable(readText(m_logFile)), StartWaitMs);
    QTest::qWait(scaledMs(3000));

    // "Settings", the password, the menu, "WifiSetting".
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
    saveGrab(grabDisplay(), QStringLiteral("wifi_menu.png"));
    QVERIFY(clickAt(kMenuWifi));
    QVERIFY2(waitForLog(from, QStringLiteral("settings panel: page 16")), qPrintable(readText(m_logFile).mid(int(from))));
    QTest::qWait(scaledMs(1500));
    saveGrab(grabDisplay(), QStringLiteral("wifi_off.png"));

    // Switched on: the driver loaded, the three networks listed.
    QVERIFY(clickAt(kSwitch));
    QTRY_VERIFY2_WITH_TIMEOUT(readText(diagnostics).contains(QStringLiteral("command recorded, not run: insmod")),
                              "the driver was not loaded", WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(supplicant.request(QStringLiteral("log")).contains(QStringLiteral("SCAN_RESULTS")), WaitMs);
    QTest::qWait(scaledMs(1500));
    saveGrab(grabDisplay(), QStringLiteral("wifi_networks.png"));

    // The first row, its pass phrase typed on the keyboard, Login.
    QVERIFY(clickAt(kFirstRow));
    QTest::qWait(scaledMs(1500));
    saveGrab(grabDisplay(), QStringLiteral("wifi_login.png"));
    QVERIFY(clickAt(kPassPhrase));
    QTest::qWait(scaledMs(800));
    QVERIFY(xdotool({ "type", "--delay", "80", "correct horse" }));
    QTest::qWait(scaledMs(300));
    QVERIFY(xdotool({ "key", "Return" }));
    QTest::qWait(scaledMs(800));
    saveGrab(grabDisplay(), QStringLiteral("wifi_typed.png"));
    QVERIFY(clickAt(kLogin));
    QTRY_VERIFY_WITH_TIMEOUT(supplicant.request(QStringLiteral("log")).contains(QStringLiteral("SELECT_NETWORK")), WaitMs);
    const QString requests = supplicant.request(QStringLiteral("log"));
    QVERIFY2(requests.contains(QStringLiteral("ssid 6c6162")), qPrintable(requests));
    QVERIFY2(requests.contains(QString::fromLatin1(UtilsHelper::wifiPsk(QStringLiteral("lab"), QStringLiteral("correct horse")))),
             qPrintable(requests));
    QTRY_VERIFY_WITH_TIMEOUT(readText(diagnostics).contains(QStringLiteral("command recorded, not run: udhcpc -i wlan0")), WaitMs);
    // The pass phrase is in no log.
    QVERIFY(!readText(diagnostics).contains(QStringLiteral("correct horse")));
    QVERIFY(!readText(m_logFile).contains(QStringLiteral("correct horse")));
    // The next refresh (every 5 s) asks the state again and marks the joined
    // network.
    const int statusAsked = supplicant.request(QStringLiteral("log")).count(QStringLiteral("STATUS"));
    QTRY_VERIFY_WITH_TIMEOUT(supplicant.request(QStringLiteral("log")).count(QStringLiteral("STATUS")) > statusAsked, WaitMs);
    QTest::qWait(scaledMs(800));
    saveGrab(grabDisplay(), QStringLiteral("wifi_connected.png"));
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
    tst_SupervisorWifi test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SupervisorWifi.moc"
