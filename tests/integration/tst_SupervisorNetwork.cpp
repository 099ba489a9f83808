#include "SupervisedDemo.h"
#include "TestTimeScale.h"
#include "XdoDisplay.h"
#include "XvfbTestMain.h"

#include <QApplication>
#include <QSettings>
#include <QtTest>

namespace {

// The demo's start screen: "Settings"; the menu's "NetWork" (third row, first
// column on the 800 x 480 panel); the network page's rows.
const QPoint kStartToSettings(755, 342);
const QPoint kMenuNetwork(92, 330);
const QPoint kStaticRadio(28, 123);
const QPoint kAddressField(310, 163);
const QPoint kMaskField(310, 207);
const QPoint kGatewayField(310, 251);
const QPoint kApply(400, 442);

} // namespace

// The Ethernet page through the supervisor on a display of its own, driven
// with xdotool: from the demo's "Settings" past the log-in to "NetWork", a
// static address typed and applied, the panel's network file written and
// the menu shown again.
class tst_SupervisorNetwork : public QObject
{
    Q_OBJECT

private slots:
    void staticAddressTyped();
};

void tst_SupervisorNetwork::staticAddressTyped()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    SupervisedDemo panel;
    QString error;
    QVERIFY2(panel.prepare(QStringLiteral(PANEL_DEMO_DESCRIPTION), &error), qPrintable(error));
    // The interface has no address yet.
    QVERIFY(panel.root.writeFile(QStringLiteral("/run/netif/eth0"), "IPADDR=0.0.0.0\n"));
    QVERIFY2(panel.start(), qPrintable(panel.log()));
    QVERIFY2(panel.waitForStartScreen(QStringLiteral(PANEL_DEMO_DESCRIPTION)), qPrintable(panel.log()));

    // "Settings", the password, the menu, "NetWork". The panel opens on its
    // log-in page, where it stood (nothing logged).
    const qint64 from = panel.logSize();
    QVERIFY(clickAt(kStartToSettings));
    QVERIFY2(panel.waitForLogInPage(), "the log-in page");
    saveGrab(grabDisplay(), QStringLiteral("network_login.png"));
    QVERIFY(panel.typePassword());
    QVERIFY2(panel.waitForLog(from, QStringLiteral("settings panel: page 1")), qPrintable(panel.logSince(from)));
    QTest::qWait(scaledMs(1000));
    QVERIFY(clickAt(kMenuNetwork));
    QVERIFY2(panel.waitForLog(from, QStringLiteral("settings panel: page 12")), qPrintable(panel.logSince(from)));
    QTest::qWait(scaledMs(1500));
    saveGrab(grabDisplay(), QStringLiteral("network_page.png"));

    // Static, the address typed, Apply: the network file, the menu again.
    QVERIFY(clickAt(kStaticRadio));
    QTest::qWait(scaledMs(500));
    QVERIFY(SupervisedDemo::typeIntoField(kAddressField, QStringLiteral("192.0.2.10"), 16));
    QVERIFY(SupervisedDemo::typeIntoField(kMaskField, QStringLiteral("255.255.255.0"), 16));
    QVERIFY(SupervisedDemo::typeIntoField(kGatewayField, QStringLiteral("192.0.2.1"), 16));
    QTest::qWait(scaledMs(800));
    saveGrab(grabDisplay(), QStringLiteral("network_typed.png"));
    const qint64 applied = panel.logSize();
    QVERIFY(clickAt(kApply));
    QVERIFY2(panel.waitForLog(applied, QStringLiteral("settings panel: page 1")), qPrintable(panel.logSince(applied)));
    QCOMPARE(readText(panel.root.filePath(QStringLiteral("/etc/net.conf"))),
             QStringLiteral("BOOTPROTO=static\nIPADDR=192.0.2.10\nNETMASK=255.255.255.0\nGATEWAY=192.0.2.1\n"));
    QSettings ini(panel.runtimeIni(), QSettings::IniFormat);
    QCOMPARE(ini.value(QStringLiteral("MainIPAddress")).toString(), QStringLiteral("192.0.2.10"));
    QTest::qWait(scaledMs(800));
    saveGrab(grabDisplay(), QStringLiteral("network_menu_again.png"));
}

PANEL_XVFB_TEST_MAIN(tst_SupervisorNetwork)

#include "tst_SupervisorNetwork.moc"
