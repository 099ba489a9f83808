// The Ethernet page offscreen: what it loads from the network file and the
// stored addresses, its live refresh from the interface, the checks of a
// static entry and what Apply runs (recorded commands, files, the channel).

#include "DualNetWokPage.h"
#include "HMIMetaInfo.h"
#include "IpLineEdit.h"
#include "ModalAcceptor.h"
#include "NetWokPage.h"
#include "PanelInstall.h"
#include "PanelRootDir.h"
#include "RecordingCommandRunner.h"
#include "RuntimeSettings.h"
#include "TcpClient.h"
#include "TcpServer.h"
#include "TestTimeScale.h"
#include "UtilsHelper.h"

#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// Opens the real page widgets over a made-up board root, fills them in, presses Apply and checks
// what comes out: commands, files, stored settings and channel messages. init() points the
// process-wide settings, command runner and server at that root, and a TcpClient plays the
// listening side of the channel, collecting message names in m_messages. Files, settings and the
// device type must be in place before the page is created, because it has loaded them by the time
// it is shown. Commands are recorded and not run, so the machine's own network is left alone.
class tst_NetWokPage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void load_data();
    void load();
    void refresh();
    void refusedEntry_data();
    void refusedEntry();
    void applyStatic();
    void applyAutomatic();
    void portRefusingIsTold_data();
    void portRefusingIsTold();
    void byType_data();
    void byType();
    void closeMessage();
    void twoPorts_data();
    void twoPorts();

private:
    void showPage();
    QByteArray boardFile(const QString &path) const;
    void lease(const QByteArray &address);

    std::unique_ptr<PanelRootDir> m_root;
    std::unique_ptr<PanelInstall> m_install;
    std::unique_ptr<TcpClient> m_runtime;
    std::unique_ptr<NetWokPage> m_page;
    RecordingCommandRunner m_runner;
    QStringList m_messages;
};

void tst_NetWokPage::init()
{
    m_root = std::make_unique<PanelRootDir>();
    m_install = std::make_unique<PanelInstall>(*m_root);
    RuntimeSettings::setSystemSettingsFolder(m_install->programFolder());
    HMIMetaInfo::setProjectPath(m_install->projectFolder());
    // Type 2 is the plain panel: no name server fields on show and no link message. Tests that
    // need another type set it before showing the page.
    HMIMetaInfo::setDeviceType(2);
    QVERIFY(m_root->makeDir(QStringLiteral("/tmp")));
    // The socket lies inside the temporary root, so it cannot clash with that of another run.
    const QString socket = m_root->filePath(QStringLiteral("/tmp/channel"));
    QVERIFY2(TcpServer::instance()->listen(socket), qPrintable(TcpServer::instance()->errorString()));
    m_runtime = std::make_unique<TcpClient>(socket);
    connect(m_runtime.get(), &TcpClient::received, this, [this](const QString &name, const QByteArray &) { m_messages << name; });
    // The connection must stand before a test starts, or a message sent early would be lost.
    // Anything that arrived while connecting is dropped right after.
    QTRY_VERIFY_WITH_TIMEOUT(TcpServer::instance()->hasClient(), scaledMs(10000));
    m_messages.clear();
    m_runner.clear();
    // portRefusingIsTold() makes commands fail, and the runner is shared by all tests, so success
    // is set again each time.
    m_runner.setResult(0);
    CommandRunner::setInstance(&m_runner);
    // An interface without an address yet (never the machine's own eth0).
    lease("0.0.0.0");
}

void tst_NetWokPage::cleanup()
{
    // The page goes first, while the settings, the channel and the folders it works with still
    // exist. The client then leaves before its server, and the root folder goes last.
    m_page.reset();
    CommandRunner::setInstance(nullptr);
    m_runtime.reset();
    TcpServer::setClean();
    RuntimeSettings::releaseSystemSettings();
    HMIMetaInfo::setClean();
    m_install.reset();
    m_root.reset();
}

// Loading happens in here, so callers prepare everything first and can check the fields as soon as
// it returns.
void tst_NetWokPage::showPage()
{
    m_page = std::make_unique<NetWokPage>();
    m_page->show();
}

QByteArray tst_NetWokPage::boardFile(const QString &path) const
{
    QFile file(m_root->filePath(path));
    // The marker tells a missing file from an empty one, which matters where Apply is expected to
    // remove resolv.conf.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

void tst_NetWokPage::lease(const QByteArray &address)
{
    QVERIFY(m_root->writeFile(QStringLiteral("/run/netif/eth0"),
                              "MAC=02:00:5e:10:00:01\nIPADDR=" + address + "\nNETMASK=255.255.255.0\nGATEWAY=192.0.2.1\n"));
}

void tst_NetWokPage::load_data()
{
    QTest::addColumn<QByteArray>("netConf");   // empty: no file
    QTest::addColumn<bool>("useStored");
    QTest::addColumn<QString>("storedAddress");
    QTest::addColumn<bool>("isStatic");
    QTest::addColumn<QString>("address");

    const QByteArray fixed("BOOTPROTO=static\nIPADDR=192.0.2.10\nNETMASK=255.255.255.0\nGATEWAY=192.0.2.1\n");
    QTest::newRow("no file") << QByteArray() << false << QString() << false << "0.0.0.0";
    QTest::newRow("dhcp") << QByteArray("BOOTPROTO=dhcp\n") << false << QString() << false << "0.0.0.0";
    QTest::newRow("static") << fixed << false << QString() << true << "192.0.2.10";
    QTest::newRow("stored address wins") << fixed << true << "198.51.100.7" << true << "198.51.100.7";
    // 300 does not fit in one byte, so the stored address is invalid and the default takes its
    // place, both in the field and in the settings.
    QTest::newRow("stored address repaired") << fixed << true << "300.1.1.1" << true << "192.168.1.100";
}

void tst_NetWokPage::load()
{
    QFETCH(QByteArray, netConf);
    QFETCH(bool, useStored);
    QFETCH(QString, storedAddress);
    QFETCH(bool, isStatic);
    QFETCH(QString, address);
    if (!netConf.isEmpty())
        QVERIFY(m_root->writeFile(QStringLiteral("/etc/net.conf"), netConf));
    RuntimeSettings::setValue("AutoChangeIPEnable", useStored);
    // Deliberately contradicts the static file, so that finding false afterwards proves the page
    // wrote the file's mode back.
    RuntimeSettings::setValue("AutoIp", true);
    RuntimeSettings::setValue("MainIPAddress", storedAddress);
    RuntimeSettings::setValue("MainMaskAddress", QStringLiteral("255.255.0.0"));
    RuntimeSettings::setValue("MainGateWayAddress", QStringLiteral("198.51.1.1"));
    showPage();
    QCOMPARE(m_page->staticButton()->isChecked(), isStatic);
    QCOMPARE(m_page->addressEdit()->text(), address);
    QCOMPARE(m_page->addressEdit()->isEnabled(), isStatic);
    // Editing and refreshing exclude each other: static mode opens the fields, automatic mode
    // keeps them locked and follows the interface.
    QCOMPARE(m_page->isRefreshing(), !isStatic);
    if (useStored) {
        // The stored mode follows the file; a bad stored address is written back.
        QCOMPARE(RuntimeSettings::getValue("AutoIp").toBool(), false);
        QCOMPARE(RuntimeSettings::getValue("MainIPAddress").toString(), address);
        QCOMPARE(RuntimeSettings::getValue("MainMaskAddress").toString(), QStringLiteral("255.255.0.0"));
        QCOMPARE(m_page->gatewayEdit()->text(), QStringLiteral("198.51.1.1"));
    }
    // A hidden page must not go on polling. In the static rows refreshing was off already.
    m_page->hide();
    QVERIFY(!m_page->isRefreshing());
}

void tst_NetWokPage::refresh()
{
    showPage();
    QCOMPARE(m_page->addressEdit()->text(), QStringLiteral("0.0.0.0"));   // first byte 0: unchanged
    lease("192.0.2.50");
    // Only the page's own timer can bring the new address in, so one full period plus some slack
    // is allowed.
    QTRY_COMPARE_WITH_TIMEOUT(m_page->addressEdit()->text(), QStringLiteral("192.0.2.50"),
                              NetWokPage::kRefreshMs + scaledMs(1000));
    QCOMPARE(m_page->gatewayEdit()->text(), QStringLiteral("192.0.2.1"));
    // An entry being typed is never overwritten.
    m_page->staticButton()->setChecked(true);
    m_page->addressEdit()->setText(QStringLiteral("192.0.2.9"));
    lease("192.0.2.51");
    // Called directly, without waiting for the timer, so an overwrite would show at once.
    m_page->slot_timerout();
    QCOMPARE(m_page->addressEdit()->text(), QStringLiteral("192.0.2.9"));
}

void tst_NetWokPage::refusedEntry_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<QString>("message");

    QTest::newRow("incomplete") << "192.0.2." << "255.255.255.0" << "192.0.2.1" << "The IP address is incomplete!";
    QTest::newRow("address is gateway") << "192.0.2.1" << "255.255.255.0" << "192.0.2.1"
                                        << "The gateWay and IP address must be different!";
    QTest::newRow("mask with a gap") << "192.0.2.10" << "255.0.255.0" << "192.0.2.1" << "Subnet Mask:write error !";
    QTest::newRow("gateway elsewhere") << "192.0.2.10" << "255.255.255.0" << "198.51.100.1" << "GateWay:write error !";
    // The right network this time, but the host part 255 is all ones, which is the broadcast
    // address.
    QTest::newRow("gateway is broadcast") << "192.0.2.10" << "255.255.255.0" << "192.0.2.255" << "GateWay:write error !";
}

void tst_NetWokPage::refusedEntry()
{
    QFETCH(QString, address);
    QFETCH(QString, mask);
    QFETCH(QString, gateway);
    QFETCH(QString, message);
    // Gives the file a known content, so the check at the end can show that a refused entry leaves
    // it as it was.
    QVERIFY(m_root->writeFile(QStringLiteral("/etc/net.conf"), "BOOTPROTO=dhcp\n"));
    showPage();
    m_page->staticButton()->setChecked(true);
    m_page->addressEdit()->setText(address);
    m_page->maskEdit()->setText(mask);
    m_page->gatewayEdit()->setText(gateway);
    QSignalSpy back(m_page.get(), &NetWokPage::goback);
    {
        // Must exist before the click: the message is modal and opens inside click(), which
        // returns only once it is closed.
        ModalAcceptor acceptor;
        m_page->applyButton()->click();
        QCOMPARE(acceptor.seen().size(), 1);
        QVERIFY2(acceptor.seen().first().texts.contains(message), qPrintable(acceptor.seen().first().texts.join('|')));
    }
    // A refused entry keeps the user on the page and has no effect at all: no command, no changed
    // file, no new resolv.conf.
    QCOMPARE(back.count(), 0);
    QCOMPARE(m_runner.commandLines(), QStringList());
    QCOMPARE(boardFile(QStringLiteral("/etc/net.conf")), QByteArray("BOOTPROTO=dhcp\n"));
    QCOMPARE(boardFile(QStringLiteral("/etc/resolv.conf")), QByteArray("<none>"));
}

void tst_NetWokPage::applyStatic()
{
    showPage();
    m_page->staticButton()->setChecked(true);
    m_page->addressEdit()->setText(QStringLiteral("192.0.2.10"));
    m_page->maskEdit()->setText(QStringLiteral("255.255.255.0"));
    m_page->gatewayEdit()->setText(QStringLiteral("192.0.2.1"));
    // The field is not visible on this type of panel, yet its value still reaches resolv.conf.
    m_page->dnsEdit(0)->setText(QStringLiteral("192.0.2.53"));
    QSignalSpy back(m_page.get(), &NetWokPage::goback);
    m_page->applyButton()->click();
    QCOMPARE(back.count(), 1);
    // The order counts: the interface needs its address before a gateway in that network can be
    // reached, and the old default route goes before the new one is added.
    QCOMPARE(m_runner.commandLines(),
             (QStringList{ QStringLiteral("ifconfig eth0 192.0.2.10 netmask 255.255.255.0 up"),
                           QStringLiteral("route del default eth0"),
                           QStringLiteral("route add default gw 192.0.2.1 eth0") }));
    QCOMPARE(boardFile(QStringLiteral("/etc/net.conf")),
             QByteArray("BOOTPROTO=static\nIPADDR=192.0.2.10\nNETMASK=255.255.255.0\nGATEWAY=192.0.2.1\n"));
    QCOMPARE(boardFile(QStringLiteral("/etc/resolv.conf")), QByteArray("nameserver 192.0.2.53\n"));
    QCOMPARE(RuntimeSettings::getValue("AutoIp").toBool(), false);
    QCOMPARE(RuntimeSettings::getValue("MainIPAddress").toString(), QStringLiteral("192.0.2.10"));
    // A message would arrive through the socket a little later, so its absence can only be checked
    // after a pause.
    QTest::qWait(200);
    QCOMPARE(m_messages, QStringList());   // no IoT module on this panel
}

void tst_NetWokPage::applyAutomatic()
{
    // An old name server is planted here to show that switching to automatic removes the file.
    QVERIFY(m_root->writeFile(QStringLiteral("/etc/resolv.conf"), "nameserver 192.0.2.53\n"));
    showPage();
    // No mode is chosen first: without net.conf the page already opens as automatic.
    m_page->applyButton()->click();
    // With -n and -q udhcpc ends either way, without a lease or after getting one, so Apply does
    // not wait on it for good.
    QCOMPARE(m_runner.commandLines(), QStringList{ QStringLiteral("udhcpc -i eth0 -n -q") });
    QCOMPARE(boardFile(QStringLiteral("/etc/resolv.conf")), QByteArray("<none>"));
    QCOMPARE(boardFile(QStringLiteral("/etc/net.conf")), QByteArray("BOOTPROTO=dhcp\n"));
    QCOMPARE(RuntimeSettings::getValue("AutoIp").toBool(), true);
}

void tst_NetWokPage::portRefusingIsTold_data()
{
    QTest::addColumn<bool>("isStatic");
    QTest::newRow("static: ifconfig fails") << true;
    QTest::newRow("automatic: no lease") << false;
}

// A port that does not take the settings is not reported as done: the
// page says so and stays.
void tst_NetWokPage::portRefusingIsTold()
{
    QFETCH(bool, isStatic);
    showPage();
    if (isStatic) {
        m_page->staticButton()->setChecked(true);
        m_page->addressEdit()->setText(QStringLiteral("192.0.2.10"));
        m_page->maskEdit()->setText(QStringLiteral("255.255.255.0"));
        m_page->gatewayEdit()->setText(QStringLiteral("192.0.2.1"));
    }
    // From here on each command reports failure, be it ifconfig in the static row or udhcpc in the
    // automatic one.
    m_runner.setResult(1);
    QSignalSpy back(m_page.get(), &NetWokPage::goback);
    {
        ModalAcceptor acceptor;
        m_page->applyButton()->click();
        QCOMPARE(acceptor.seen().size(), 1);
        QVERIFY2(acceptor.seen().first().texts.join(' ').contains(QStringLiteral("did not take the network settings")),
                 qPrintable(acceptor.seen().first().texts.join('|')));
    }
    QCOMPARE(back.count(), 0);
    // The failure path must also take back any busy cursor, or it would stay over the whole
    // application.
    QVERIFY(!QGuiApplication::overrideCursor());
}

void tst_NetWokPage::byType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("dns");
    QTest::addColumn<int>("mode");          // the selected networking mode
    QTest::addColumn<bool>("linkMessage");

    // Mode 1 is preselected on each of these types; what differs is the name server fields, the
    // extra mode button and the message sent by Apply.
    QTest::newRow("plain panel") << 2 << false << 1 << false;
    QTest::newRow("4G IoT panel") << 100 << true << 1 << false;
    QTest::newRow("A40i IoT panel") << 122 << false << 1 << true;
}

void tst_NetWokPage::byType()
{
    QFETCH(int, type);
    QFETCH(bool, dns);
    QFETCH(int, mode);
    QFETCH(bool, linkMessage);
    HMIMetaInfo::setDeviceType(type);
    showPage();
    QCOMPARE(m_page->dnsEdit(0)->isVisible(), dns);
    // The button with index 3 is on show for type 100 only.
    QCOMPARE(m_page->modeButton(3)->isVisible(), type == 100);
    QVERIFY(m_page->modeButton(mode)->isChecked());
    m_page->applyButton()->click();
    if (linkMessage) {
        // The message crosses the socket, so it is awaited. Comparing the whole list also rules
        // out a second message.
        QTRY_COMPARE_WITH_TIMEOUT(m_messages, QStringList{ QStringLiteral("LinkModChange") }, scaledMs(5000));
        QCOMPARE(UtilsHelper::GetIotLinkMod(), mode);
    } else {
        QTest::qWait(200);
        QCOMPARE(m_messages, QStringList());
    }
}

void tst_NetWokPage::closeMessage()
{
    showPage();
    m_page->staticButton()->setChecked(true);
    m_page->addressEdit()->setText(QStringLiteral("192.0.2."));
    // A warning left open goes when the panel asks (a project update comes).
    QTimer::singleShot(200, m_page.get(), [this] { m_page->closeMessage(); });
    QElapsedTimer elapsed;
    elapsed.start();
    // click() blocks in the message's own event loop, where the 200 ms timer fires and closes it.
    // Without that the call would not come back.
    m_page->applyButton()->click();
    QVERIFY(elapsed.elapsed() < scaledMs(5000));
    // Closing the message this way does not count as consent: the incomplete address is still not
    // applied.
    QCOMPARE(m_runner.commandLines(), QStringList());
}

void tst_NetWokPage::twoPorts_data()
{
    QTest::addColumn<bool>("useStored");
    QTest::addColumn<bool>("isStatic");     // port 2 as loaded
    QTest::addColumn<QString>("address");

    // The second port's file says static; where the project asks for its
    // stored addresses, its stored mode (automatic) wins.
    QTest::newRow("from net1.conf") << false << true << "192.0.2.20";
    // The first port does the reverse: there the file's mode overrides the stored one, as load()
    // checks. No state is written for eth1, so its address stays 0.0.0.0.
    QTest::newRow("stored mode wins") << true << false << "0.0.0.0";
}

void tst_NetWokPage::twoPorts()
{
    QFETCH(bool, useStored);
    QFETCH(bool, isStatic);
    QFETCH(QString, address);
    HMIMetaInfo::setDeviceType(114);
    QVERIFY(m_root->writeFile(QStringLiteral("/etc/net.conf"),
                              "BOOTPROTO=static\nIPADDR=192.0.2.10\nNETMASK=255.255.255.0\nGATEWAY=192.0.2.1\n"));
    QVERIFY(m_root->writeFile(QStringLiteral("/etc/net1.conf"),
                              "BOOTPROTO=static\nIPADDR=192.0.2.20\nNETMASK=255.255.255.0\nGATEWAY=192.0.2.1\n"));
    QVERIFY(m_root->writeFile(QStringLiteral("/etc/resolv.conf"), "nameserver 192.0.2.53\n"));
    // The second port's settings carry the suffix 1, and its index in the page is 1 as well; its
    // files are net1.conf and eth1.
    RuntimeSettings::setValue("AutoChangeIPEnable1", useStored);
    RuntimeSettings::setValue("AutoIp1", true);
    // Expected in neither row: the first takes the address from the file, and the second is
    // automatic and shows none of the stored ones.
    RuntimeSettings::setValue("MainIPAddress1", QStringLiteral("198.51.100.20"));
    DualNetWokPage page;
    page.show();
    QCOMPARE(page.addressEdit()->text(), QStringLiteral("192.0.2.10"));
    page.portButton(1)->click();
    QCOMPARE(page.port(), 1);
    QCOMPARE(page.staticButton()->isChecked(), isStatic);
    QCOMPARE(page.addressEdit()->text(), address);
    QCOMPARE(page.isRefreshing(), !isStatic);

    // Applied on port 2: eth1 and its file only, no name servers.
    page.staticButton()->setChecked(true);
    page.addressEdit()->setText(QStringLiteral("192.0.2.30"));
    page.maskEdit()->setText(QStringLiteral("255.255.255.0"));
    page.gatewayEdit()->setText(QStringLiteral("192.0.2.1"));
    QSignalSpy back(&page, &DualNetWokPage::goback);
    page.applyButton()->click();
    QCOMPARE(back.count(), 1);
    // value(0) yields an empty string when nothing was recorded, so the test then fails on the
    // comparison and does not run past the end of the list.
    QCOMPARE(m_runner.commandLines().value(0), QStringLiteral("ifconfig eth1 192.0.2.30 netmask 255.255.255.0 up"));
    QVERIFY(boardFile(QStringLiteral("/etc/net1.conf")).contains("IPADDR=192.0.2.30"));
    // The first port keeps its .10 while net1.conf moves from .20 to .30, so the ports do not
    // write into each other's files.
    QVERIFY(boardFile(QStringLiteral("/etc/net.conf")).contains("IPADDR=192.0.2.10"));
    QCOMPARE(boardFile(QStringLiteral("/etc/resolv.conf")), QByteArray("nameserver 192.0.2.53\n"));
    QCOMPARE(RuntimeSettings::getValue("MainIPAddress1").toString(), QStringLiteral("192.0.2.30"));
    // Started as true above; applying a static entry has to turn it off, or the stored mode would
    // win again at the next load.
    QCOMPARE(RuntimeSettings::getValue("AutoIp1").toBool(), false);
}

QTEST_MAIN(tst_NetWokPage)
#include "tst_NetWokPage.moc"
