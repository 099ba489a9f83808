// The Wi-Fi helpers against a supplicant double on the board's control
// socket; wpa_cli and wpa_passphrase check the double and the derived key.

#include "PanelRootDir.h"
#include "PeerProcess.h"
#include "RecordingCommandRunner.h"
#include "RequirePeer.h"
#include "UtilsHelper.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

// Drives the Wi-Fi helpers through a full exchange with a Python process that plays the supplicant
// on a control socket under a temporary root. init() builds the root, the double and the command
// recorder anew for each test or data row, and cleanup() takes them down. A test first sets up the
// double with text requests, then calls UtilsHelper, then compares the results with the requests
// the double logged and the commands the recorder caught. Where the real wpa_cli and
// wpa_passphrase are used, they check that the double and the key derivation agree with outside
// tools.
class tst_UtilsHelperWifi : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void scan();
    void state_data();
    void state();
    void login_data();
    void login();
    void noSupplicant();

private:
    QStringList requests();
    static QString tool(const QString &name);

    std::unique_ptr<PanelRootDir> m_root;
    std::unique_ptr<PeerProcess> m_double;
    // Lives as long as the test object, so init() clears it to keep one test's command lines out
    // of the next.
    RecordingCommandRunner m_runner;
};

QString tst_UtilsHelperWifi::tool(const QString &name)
{
    // With explicit directories, findExecutable searches only these and not PATH, which often
    // lacks the sbin directories for ordinary users. It returns an empty string when the tool
    // isn't found.
    return QStandardPaths::findExecutable(name, { QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"), QStringLiteral("/sbin") });
}

void tst_UtilsHelperWifi::init()
{
    m_root = std::make_unique<PanelRootDir>();
    // The directory has to exist before the double starts, because the double is handed a socket
    // path inside it.
    QVERIFY(m_root->makeDir(QStringLiteral("/var/run/wpa_supplicant")));
    m_double = std::make_unique<PeerProcess>(
        QStringLiteral("/usr/bin/python3"),
        QStringList{ QStringLiteral(PANEL_WPA_DOUBLE), m_root->filePath(QStringLiteral("/var/run/wpa_supplicant/wlan0")) });
    QVERIFY2(m_double->start(), qPrintable(m_double->errorString()));
    m_runner.clear();
    CommandRunner::setInstance(&m_runner);
}

void tst_UtilsHelperWifi::cleanup()
{
    // Teardown runs in reverse of init(): the recorder is detached, then the double is stopped,
    // and only then does the root that holds its socket path go.
    CommandRunner::setInstance(nullptr);
    m_double.reset();
    m_root.reset();
}

QStringList tst_UtilsHelperWifi::requests()
{
    QStringList list;
    // The double answers "log" with a JSON array of strings, in the order compared by the tests.
    const QJsonArray seen = QJsonDocument::fromJson(m_double->request(QStringLiteral("log")).toUtf8()).array();
    for (const QJsonValue &request : seen)
        list << request.toString();
    return list;
}

void tst_UtilsHelperWifi::scan()
{
    // Levels at the edges of the signal pictures: 4/5 and 19/20.
    QCOMPARE(m_double->request(QStringLiteral(
                 "networks [[\"02:00:00:00:00:01\",2412,-92,\"[ESS]\",\"open\"],"
                 "[\"02:00:00:00:00:02\",2437,-90,\"[WPA2-PSK-CCMP][ESS]\",\"lab \\\\\\\"one\\\\\\\"\"],"
                 "[\"02:00:00:00:00:03\",5180,-62,\"[WEP][ESS]\",\"caf\\\\xc3\\\\xa9\"],"
                 "[\"02:00:00:00:00:04\",2462,-60,\"[RSN-PSK][ESS]\",\"hall\"],"
                 "[\"02:00:00:00:00:05\",2462,-120,\"[ESS]\",\"far\"]]")),
             QStringLiteral("ok"));
    QList<UtilsHelper::tagWifiInfo> list;
    QCOMPARE(UtilsHelper::getScanWifiList(list), 5);
    QCOMPARE(list.at(0).identity, QStringLiteral("02:00:00:00:00:01"));
    QCOMPARE(list.at(0).frequency, 2412);
    const QStringList names{ QStringLiteral("open"), QStringLiteral("lab \"one\""), QStringLiteral("caf\u00e9"),
                             QStringLiteral("hall"), QStringLiteral("far") };
    // The expected levels fit (dBm + 100) / 2: -92 gives 4, -90 gives 5, -62 gives 19 and -60
    // gives 20. At -120 the formula would give -10, and the level is held at 0.
    const QList<int> levels{ 4, 5, 19, 20, 0 };
    // WPA2, WEP and RSN flags all count as encrypted; a bare [ESS] means open. The comparison only
    // looks at zero or nonzero.
    const QList<int> locked{ 0, 1, 1, 1, 0 };
    for (int i = 0; i < list.size(); ++i) {
        QCOMPARE(list.at(i).name, names.at(i));
        QCOMPARE(list.at(i).level, levels.at(i));
        QCOMPARE(list.at(i).encrypted != 0, locked.at(i) != 0);
    }
    QCOMPARE(requests(), (QStringList{ QStringLiteral("SCAN"), QStringLiteral("SCAN_RESULTS") }));

    // The double speaks the supplicant's protocol as wpa_cli knows it.
    const QString wpaCli = tool(QStringLiteral("wpa_cli"));
    PANEL_REQUIRE_PEER(!wpaCli.isEmpty(), QStringLiteral("wpa_cli"), debianPackage(QStringLiteral("wpasupplicant")));
    QProcess cli;
    // wpa_cli joins the directory from -p and the interface from -i into the same socket path that
    // init() gave the double.
    cli.start(wpaCli, { QStringLiteral("-p"), m_root->filePath(QStringLiteral("/var/run/wpa_supplicant")),
                        QStringLiteral("-i"), QStringLiteral("wlan0"), QStringLiteral("scan_results") });
    QVERIFY(cli.waitForFinished(10000));
    const QString output = QString::fromUtf8(cli.readAllStandardOutput());
    // wpa_cli prints the raw signal, so -120 appears here and not the level 0 of the helper.
    QVERIFY2(output.contains(QStringLiteral("02:00:00:00:00:05\t2462\t-120")), qPrintable(output));
}

void tst_UtilsHelperWifi::state_data()
{
    QTest::addColumn<QString>("wpaState");
    QTest::addColumn<int>("state");

    QTest::newRow("connected") << "COMPLETED" << 2;
    // Association and handshake both map to 1, joining; scanning and a disabled interface both map
    // to 0.
    QTest::newRow("joining") << "ASSOCIATING" << 1;
    QTest::newRow("handshake") << "4WAY_HANDSHAKE" << 1;
    QTest::newRow("scanning") << "SCANNING" << 0;
    QTest::newRow("off") << "INTERFACE_DISABLED" << 0;
}

void tst_UtilsHelperWifi::state()
{
    QFETCH(QString, wpaState);
    QFETCH(int, state);
    QCOMPARE(m_double->request(QStringLiteral("state ") + wpaState), QStringLiteral("ok"));
    UtilsHelper::CurrnetWifiCfg current;
    QCOMPARE(UtilsHelper::getCurrentWifi(current), 0);
    QCOMPARE(current.state, state);
    // The identity and address are checked only for a completed connection; the other states
    // promise just the state number.
    if (state == 2) {
        QCOMPARE(current.identity, QStringLiteral("02:00:00:00:00:01"));
        QCOMPARE(current.address, QStringLiteral("192.0.2.77"));
    }
}

void tst_UtilsHelperWifi::login_data()
{
    QTest::addColumn<QString>("ssid");
    QTest::addColumn<QString>("passPhrase");
    QTest::addColumn<bool>("joins");

    QTest::newRow("protected") << "lab" << "correct horse" << true;
    QTest::newRow("open") << "lobby" << "" << true;
    // The quote and line break would split or end a quoted text command, so this row relies on the
    // name being sent as hex. Its passphrase is also the shortest accepted, at 8 characters.
    QTest::newRow("quote and line break in the name") << "a\"b\nc" << "12345678" << true;
    QTest::newRow("longest") << "lab" << QString(63, QLatin1Char('k')) << true;
    // Together with the next row this marks the limits: 8 to 63 characters are accepted, 7 and 64
    // are refused.
    QTest::newRow("7 characters") << "lab" << "1234567" << false;
    QTest::newRow("64 characters") << "lab" << QString(64, QLatin1Char('k')) << false;
}

void tst_UtilsHelperWifi::login()
{
    QFETCH(QString, ssid);
    QFETCH(QString, passPhrase);
    QFETCH(bool, joins);
    QCOMPARE(UtilsHelper::wifilogin(ssid, passPhrase) == 0, joins);
    const QStringList seen = requests();
    if (!joins) {
        QCOMPARE(seen, QStringList());   // refused before the supplicant is asked
        QCOMPARE(m_runner.commandLines(), QStringList());
        return;
    }
    // An empty passphrase means an open network, which needs key_mgmt NONE in place of a key. The
    // expected psk comes from wifiPsk itself, so only the wpa_passphrase comparison further down
    // checks the derivation independently.
    const QString key = passPhrase.isEmpty() ? QStringLiteral("key_mgmt NONE")
                                             : QStringLiteral("psk ") + QString::fromLatin1(UtilsHelper::wifiPsk(ssid, passPhrase));
    // The exact order matters: the network must exist before it is set, be fully set before it is
    // selected, and is saved last. The 0 is the id of the added network, and the name goes out as
    // hex, "lab" as 6c6162.
    QCOMPARE(seen, (QStringList{ QStringLiteral("ADD_NETWORK"),
                                 QStringLiteral("SET_NETWORK 0 ssid ") + QString::fromLatin1(ssid.toUtf8().toHex()),
                                 QStringLiteral("SET_NETWORK 0 ") + key, QStringLiteral("SELECT_NETWORK 0"),
                                 QStringLiteral("SAVE_CONFIG") }));
    // Joining gives no address by itself, so one DHCP run follows. With -n the client gives up if
    // it gets no lease, and with -q it exits once it has one.
    QCOMPARE(m_runner.commandLines(), QStringList{ QStringLiteral("udhcpc -i wlan0 -n -q") });
    // The passphrase must not appear in any request; only the derived key is sent.
    if (!passPhrase.isEmpty())
        QVERIFY(!seen.join(QLatin1Char('\n')).contains(passPhrase));
    UtilsHelper::CurrnetWifiCfg current;
    QCOMPARE(UtilsHelper::getCurrentWifi(current), 0);
    QCOMPARE(current.state, 2);

    // The derived key is wpa_passphrase's.
    const QString passphraseTool = tool(QStringLiteral("wpa_passphrase"));
    // An open network has no key to compare. Without the tool the row ends here as passed, since
    // the login itself is already checked.
    if (passPhrase.isEmpty() || ssid.contains(QLatin1Char('\n')) || passphraseTool.isEmpty())
        return;
    QProcess derive;
    derive.start(passphraseTool, { ssid, passPhrase });
    QVERIFY(derive.waitForFinished(10000));
    const QString output = QString::fromUtf8(derive.readAllStandardOutput());
    // The leading tab matters: wpa_passphrase also prints a "#psk=" comment line with the plain
    // passphrase, and this pattern can't match it.
    QVERIFY2(output.contains(QStringLiteral("\tpsk=") + QString::fromLatin1(UtilsHelper::wifiPsk(ssid, passPhrase))),
             qPrintable(output));
}

void tst_UtilsHelperWifi::noSupplicant()
{
    // Stops the double but keeps the root, so the helpers still look in the same place and find
    // nobody answering.
    m_double.reset();
    QList<UtilsHelper::tagWifiInfo> list;
    UtilsHelper::CurrnetWifiCfg current;
    QElapsedTimer elapsed;
    elapsed.start();
    QCOMPARE(UtilsHelper::getScanWifiList(list), -1);
    QCOMPARE(UtilsHelper::getCurrentWifi(current), -1);
    // A failed query must still leave a defined state, 0, in the caller's struct.
    QCOMPARE(current.state, 0);
    QVERIFY(UtilsHelper::wifilogin(QStringLiteral("lab"), QStringLiteral("12345678")) != 0);
    QVERIFY(elapsed.elapsed() < 1000);   // nobody there: no request waits
    // Without a supplicant the login must stop before the DHCP client is started.
    QCOMPARE(m_runner.commandLines(), QStringList());
}

QTEST_GUILESS_MAIN(tst_UtilsHelperWifi)
#include "tst_UtilsHelperWifi.moc"
