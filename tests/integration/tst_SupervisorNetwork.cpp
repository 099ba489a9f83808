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
#include <QScreen>
#include <QSettings>
#include <QtTest>

#include <cstdio>

namespace {

const int StartWaitMs = scaledMs(90000);
const int WaitMs = scaledMs(20000);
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

private:
    bool waitForLog(qint64 from, const QString &text);
    bool typeInto(const QPoint &field, const QString &text);

    QString m_logFile;
};

bool tst_SupervisorNetwork::waitForLog(qint64 from, const QString &text)
{
    return QTest::qWaitFor([&] { return readText(m_logFile).mid(int(from)).contains(text); }, WaitMs);
}

bool tst_SupervisorNetwork::typeInto(const QPoint &field, const QString &text)
{
    // The field brings up the number keypad over the page: what it holds is
    // erased, the address typed and Enter hands it to the field.
    if (!clickAt(field))
        return false;
    QTest::qWait(scaledMs(800));
    if (!xdotool({ "key", "--delay", "40", "--repeat", "16", "BackSpace" }) || !xdotool({ "type", "--delay", "80", text }))
        return false;
    QTest::qWait(scaledMs(300));
    const bool entered = xdotool({ "key", "Return" });
    QTest::qWait(scaledMs(800));
    return entered;
}

void tst_SupervisorNetwork::staticAddressTyped()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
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
    {
        QSettings ini(QDir(install.projectFolder()).filePath(QStringLiteral("runtime.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("password/local"), QStringLiteral("1"));
    }
    // The interface has no address yet.
    QVERIFY(root.writeFile(QStringLiteral("/run/netif/eth0"), "IPADDR=0.0.0.0\n"));
    const quint16 serverPort = freePort();
    TestSupervisor running(install, serverPort, 0);
    QVERIFY(running.started());
    m_logFile = root.filePath(QStringLiteral("/logs/PanelAutoStart/PanelAutoStart.txt"));
    const ClientRemoteCall client(serverPort, 1000);
    QTRY_VERIFY2_WITH_TIMEOUT(childPid(running.process.processId(), "PanelRuntime") != 0 && client.checkRuntimeStatus(),
                              qPrintable(readText(m_logFile)), StartWaitMs);
    QTest::qWait(scaledMs(3000));

    // "Settings", the password, the menu, "NetWork".
    const qint64 from = QFileInfo(m_logFile).size();
    // The panel opens on its log-in page, where it stood (nothing logged).
    QVERIFY(clickAt(kStartToSettings));
    QTest::qWait(scaledMs(2500));
    saveGrab(grabDisplay(), QStringLiteral("network_login.png"));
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
    QVERIFY(clickAt(kMenuNetwork));
    QVERIFY2(waitForLog(from, QStringLiteral("settings panel: page 12")), qPrintable(readText(m_logFile).mid(int(from))));
    QTest::qWait(scaledMs(1500));
    saveGrab(grabDisplay(), QStringLiteral("network_page.png"));

    // Static, the address typed, Apply: the network file, the menu again.
    QVERIFY(clickAt(kStaticRadio));
    QTest::qWait(scaledMs(500));
    QVERIFY(typeInto(kAddressField, QStringLiteral("192.0.2.10")));
    QVERIFY(typeInto(kMaskField, QStringLiteral("255.255.255.0")));
    QVERIFY(typeInto(kGatewayField, QStringLiteral("192.0.2.1")));
    QTest::qWait(scaledMs(800));
    saveGrab(grabDisplay(), QStringLiteral("network_typed.png"));
    const qint64 applied = QFileInfo(m_logFile).size();
    QVERIFY(clickAt(kApply));
    QVERIFY2(waitForLog(applied, QStringLiteral("settings panel: page 1")), qPrintable(readText(m_logFile).mid(int(applied))));
    QCOMPARE(readText(root.filePath(QStringLiteral("/etc/net.conf"))),
             QStringLiteral("BOOTPROTO=static\nIPADDR=192.0.2.10\nNETMASK=255.255.255.0\nGATEWAY=192.0.2.1\n"));
    QSettings ini(QDir(install.projectFolder()).filePath(QStringLiteral("runtime.ini")), QSettings::IniFormat);
    QCOMPARE(ini.value(QStringLiteral("MainIPAddress")).toString(), QStringLiteral("192.0.2.10"));
    QTest::qWait(scaledMs(800));
    saveGrab(grabDisplay(), QStringLiteral("network_menu_again.png"));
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
    tst_SupervisorNetwork test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SupervisorNetwork.moc"
