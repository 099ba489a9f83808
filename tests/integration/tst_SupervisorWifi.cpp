// The Wi-Fi page through the supervisor on a display of its own, driven with
// xdotool, against the supplicant double on the board's control socket: the
// adapter switched on, the networks found, the first one joined with a pass
// phrase typed on the keyboard, and "connected" shown in its row.

#include "PeerProcess.h"
#include "SupervisedDemo.h"
#include "TestTimeScale.h"
#include "UtilsHelper.h"
#include "XdoDisplay.h"
#include "XvfbTestMain.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QScreen>
#include <QtTest>

#include <memory>

namespace {

const int WaitMs = SupervisedDemo::waitMs();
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
};

void tst_SupervisorWifi::firstNetworkJoined()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    // The supplicant double goes after the supervisor, which talks to it.
    std::unique_ptr<PeerProcess> supplicant;
    SupervisedDemo panel;
    PanelRootDir &root = panel.root;
    // A Wi-Fi panel with its adapter present and the supplicant's socket.
    DeviceIdentify identity;
    identity.deviceType = 5;
    QVERIFY(UtilsHelper::setDeviceIdentify(identity));
    QVERIFY(root.makeDir(QStringLiteral("/sys/class/net/wlan0")));
    QVERIFY(root.makeDir(QStringLiteral("/var/run/wpa_supplicant")));
    supplicant = std::make_unique<PeerProcess>(
        QStringLiteral("/usr/bin/python3"),
        QStringList { QStringLiteral(PANEL_WPA_DOUBLE), root.filePath(QStringLiteral("/var/run/wpa_supplicant/wlan0")) });
    QVERIFY2(supplicant->start(), qPrintable(supplicant->errorString()));
    QCOMPARE(supplicant->request(QStringLiteral(
                 "networks [[\"02:00:00:00:00:01\",2412,-62,\"[WPA2-PSK-CCMP][ESS]\",\"lab\"],"
                 "[\"02:00:00:00:00:02\",2437,-75,\"[ESS]\",\"lobby\"],"
                 "[\"02:00:00:00:00:03\",5180,-90,\"[RSN-PSK][ESS]\",\"hall\"]]")),
             QStringLiteral("ok"));
    QString error;
    QVERIFY2(panel.prepare(QStringLiteral(PANEL_DEMO_DESCRIPTION), &error), qPrintable(error));
    const QString diagnostics = root.filePath(QStringLiteral("/supervisor-diagnostics.txt"));
    QVERIFY2(panel.start(diagnostics), qPrintable(panel.log()));
    QVERIFY2(panel.waitForStartScreen(QStringLiteral(PANEL_DEMO_DESCRIPTION)), qPrintable(panel.log()));

    // "Settings", the password, the menu, "WifiSetting".
    const qint64 from = panel.logSize();
    QVERIFY2(panel.openSettings(kStartToSettings, 1), qPrintable(panel.logSince(from)));
    QTest::qWait(scaledMs(1000));
    saveGrab(grabDisplay(), QStringLiteral("wifi_menu.png"));
    QVERIFY(clickAt(kMenuWifi));
    QVERIFY2(panel.waitForLog(from, QStringLiteral("settings panel: page 16")), qPrintable(panel.logSince(from)));
    QTest::qWait(scaledMs(1500));
    saveGrab(grabDisplay(), QStringLiteral("wifi_off.png"));

    // Switched on: the driver loaded, the three networks listed.
    QVERIFY(clickAt(kSwitch));
    QTRY_VERIFY2_WITH_TIMEOUT(readText(diagnostics).contains(QStringLiteral("command recorded, not run: insmod")),
                              "the driver was not loaded", WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(supplicant->request(QStringLiteral("log")).contains(QStringLiteral("SCAN_RESULTS")), WaitMs);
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
    QTRY_VERIFY_WITH_TIMEOUT(supplicant->request(QStringLiteral("log")).contains(QStringLiteral("SELECT_NETWORK")), WaitMs);
    const QString requests = supplicant->request(QStringLiteral("log"));
    QVERIFY2(requests.contains(QStringLiteral("ssid 6c6162")), qPrintable(requests));
    QVERIFY2(requests.contains(QString::fromLatin1(UtilsHelper::wifiPsk(QStringLiteral("lab"), QStringLiteral("correct horse")))),
             qPrintable(requests));
    QTRY_VERIFY_WITH_TIMEOUT(readText(diagnostics).contains(QStringLiteral("command recorded, not run: udhcpc -i wlan0")), WaitMs);
    // The pass phrase is in no log.
    QVERIFY(!readText(diagnostics).contains(QStringLiteral("correct horse")));
    QVERIFY(!panel.log().contains(QStringLiteral("correct horse")));
    // The next refresh (every 5 s) asks the state again and marks the joined
    // network.
    const int statusAsked = supplicant->request(QStringLiteral("log")).count(QStringLiteral("STATUS"));
    QTRY_VERIFY_WITH_TIMEOUT(supplicant->request(QStringLiteral("log")).count(QStringLiteral("STATUS")) > statusAsked, WaitMs);
    QTest::qWait(scaledMs(800));
    saveGrab(grabDisplay(), QStringLiteral("wifi_connected.png"));
}

PANEL_XVFB_TEST_MAIN(tst_SupervisorWifi)

#include "tst_SupervisorWifi.moc"
