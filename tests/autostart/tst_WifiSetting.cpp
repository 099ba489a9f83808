// The Wi-Fi page and its log-in dialog offscreen, against the supplicant
// double: rows and pictures, the switch, a tapped row joined.

#include "HMIMetaInfo.h"
#include "IpLineEdit.h"
#include "PanelInstall.h"
#include "PanelRootDir.h"
#include "PasswordLineEdit.h"
#include "PeerProcess.h"
#include "RecordingCommandRunner.h"
#include "RuntimeSettings.h"
#include "TestTimeScale.h"
#include "WifiLoginDlg.h"
#include "WifiSetting.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QtTest>

#include <memory>

// Each test shows a real WifiSetting page whose scans go to a double process listening on a wlan0
// path under a temporary root. Tests steer the double with text requests, call the page's slots
// directly, then read back what the double logged and which command lines reached m_runner.
class tst_WifiSetting : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void signalPicture_data();
    void signalPicture();
    void rows_data();
    void rows();
    void switchedOff();
    void firstRowJoins();
    void mainWidgetGoingFirstTakesTheDialog();

private:
    QStringList requests();

    // The install is built on the root and the double's path lies inside it, so the root is made
    // first and released last.
    std::unique_ptr<PanelRootDir> m_root;
    std::unique_ptr<PanelInstall> m_install;
    std::unique_ptr<PeerProcess> m_double;
    RecordingCommandRunner m_runner;
};

// The order counts: the install needs the root, both settings paths come from the install, and the
// socket folder must exist before the double is started on a path inside it.
void tst_WifiSetting::init()
{
    m_root = std::make_unique<PanelRootDir>();
    m_install = std::make_unique<PanelInstall>(*m_root);
    RuntimeSettings::setSystemSettingsFolder(m_install->programFolder());
    HMIMetaInfo::setProjectPath(m_install->projectFolder());
    QVERIFY(m_root->makeDir(QStringLiteral("/var/run/wpa_supplicant")));
    m_double = std::make_unique<PeerProcess>(
        QStringLiteral("/usr/bin/python3"),
        QStringList{ QStringLiteral(PANEL_WPA_DOUBLE), m_root->filePath(QStringLiteral("/var/run/wpa_supplicant/wlan0")) });
    QVERIFY2(m_double->start(), qPrintable(m_double->errorString()));
    // Three networks, two protected and one open, given weakest first. rows() relies on this order
    // and on -92, -90 and -62 giving the pictures sig0, sig1 and sig2.
    QCOMPARE(m_double->request(QStringLiteral(
                 "networks [[\"02:00:00:00:00:01\",2412,-92,\"[WPA2-PSK-CCMP][ESS]\",\"lab\"],"
                 "[\"02:00:00:00:00:02\",2437,-90,\"[ESS]\",\"lobby\"],"
                 "[\"02:00:00:00:00:03\",5180,-62,\"[RSN-PSK][ESS]\",\"hall\"]]")),
             QStringLiteral("ok"));
    // One runner member serves all the tests of this object. Without the clear, the exact command
    // lists compared later would still hold lines from earlier tests.
    m_runner.clear();
    CommandRunner::setInstance(&m_runner);
}

void tst_WifiSetting::cleanup()
{
    // The global runner pointer is taken back first, then the double is stopped while its socket
    // folder still exists. The install goes before the root it was built on.
    CommandRunner::setInstance(nullptr);
    m_double.reset();
    RuntimeSettings::releaseSystemSettings();
    HMIMetaInfo::setClean();
    m_install.reset();
    m_root.reset();
}

// Asks the double for its log, a JSON array of strings in the order received. A reply that does
// not parse as an array gives an empty list.
QStringList tst_WifiSetting::requests()
{
    QStringList list;
    for (const QJsonValue &request : QJsonDocument::fromJson(m_double->request(QStringLiteral("log")).toUtf8()).array())
        list << request.toString();
    return list;
}

// The levels sit on both sides of two steps: 4 and 5 part sig0 from sig1, 19 and 20 part sig2 from
// sig3.
void tst_WifiSetting::signalPicture_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("picture");
    QTest::newRow("4") << 4 << ":/images/sig0.png";
    QTest::newRow("5") << 5 << ":/images/sig1.png";
    QTest::newRow("19") << 19 << ":/images/sig2.png";
    QTest::newRow("20") << 20 << ":/images/sig3.png";
}

void tst_WifiSetting::signalPicture()
{
    QFETCH(int, level);
    QFETCH(QString, picture);
    QCOMPARE(WifiSetting::signalPicture(level), picture);
}

// Only the completed state may mark the first row as connected; while associating, its state cell
// stays empty.
void tst_WifiSetting::rows_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("firstRowState");
    QTest::newRow("connected") << "COMPLETED" << "connected";
    QTest::newRow("joining") << "ASSOCIATING" << "";
}

void tst_WifiSetting::rows()
{
    QFETCH(QString, state);
    QFETCH(QString, firstRowState);
    QCOMPARE(m_double->request(QStringLiteral("state ") + state), QStringLiteral("ok"));
    // Stored before the page is built, because the page takes its switch position, and so the
    // table's visibility, from this setting.
    RuntimeSettings::setValue("EnableWifi", true);
    WifiSetting page;
    page.show();
    QVERIFY(page.table()->isVisible());
    // Called by hand, so the table must hold its rows by the time the slot returns; the checks
    // below do not wait.
    page.slot_timerout();
    QTableWidget *table = page.table();
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("lab"));
    QCOMPARE(table->item(0, 1)->text(), firstRowState);
    QCOMPARE(table->item(1, 1)->text(), QString());
    QVERIFY(table->cellWidget(0, 2));    // a pass phrase is needed
    QVERIFY(!table->cellWidget(1, 2));   // open
    // The signal widget names its image in a "picture" property, which lets the test compare paths
    // instead of pixels.
    QCOMPARE(table->cellWidget(0, 3)->property("picture").toString(), QStringLiteral(":/images/sig0.png"));
    QCOMPARE(table->cellWidget(1, 3)->property("picture").toString(), QStringLiteral(":/images/sig1.png"));
    QCOMPARE(table->cellWidget(2, 3)->property("picture").toString(), QStringLiteral(":/images/sig2.png"));
}

void tst_WifiSetting::switchedOff()
{
    RuntimeSettings::setValue("EnableWifi", false);
    WifiSetting page;
    page.show();
    QVERIFY(!page.table()->isVisible());
    page.slot_timerout();
    QCOMPARE(requests(), QStringList());   // no scan while off
    // The driver is loaded at every switch-on.
    page.enableBox()->setChecked(true);
    // Switching off runs no command, so on, off, on must leave exactly two insmod lines. The
    // stored setting and the table follow the last position.
    page.enableBox()->setChecked(false);
    page.enableBox()->setChecked(true);
    QCOMPARE(m_runner.commandLines(), (QStringList{ QStringLiteral("insmod /lib/modules/3.2.0/8188eu.ko"),
                                                    QStringLiteral("insmod /lib/modules/3.2.0/8188eu.ko") }));
    QCOMPARE(RuntimeSettings::getValue("EnableWifi").toBool(), true);
    QVERIFY(page.table()->isVisible());
}

// slot_cellClicked() returns only after the dialog has closed, so the dialog has to be driven by a
// timer that is armed before the call and fires while the slot is still running.
void tst_WifiSetting::firstRowJoins()
{
    RuntimeSettings::setValue("EnableWifi", true);
    WifiSetting page;
    page.show();
    page.slot_timerout();
    // A failing QVERIFY inside the lambda leaves only the lambda. The flag is set after the last
    // check there, so the test body can tell that the timer ran and got through them all.
    bool checked = false;
    QTimer::singleShot(300, this, [&] {
        WifiLoginDlg *dialog = page.loginDialog();
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->nameEdit()->text(), QStringLiteral("lab"));
        QCOMPARE(dialog->passwordEdit()->text(), QString());
        QVERIFY(dialog->dhcpButton()->isChecked());
        QCOMPARE(dialog->addressEdit()->text(), QStringLiteral("0.0.0.0"));
        QTest::keyClicks(dialog->passwordEdit(), QStringLiteral("correct horse"));
        checked = true;
        dialog->loginButton()->click();
    });
    page.slot_cellClicked(0, 0);   // the first row is a network too
    QVERIFY(checked);
    const QStringList seen = requests();
    // The network name travels as hex: "lab" is the bytes 6c, 61 and 62.
    QVERIFY2(seen.contains(QStringLiteral("SET_NETWORK 0 ssid 6c6162")), qPrintable(seen.join('|')));
    // The key is derived from network name and pass phrase together, and only that result may
    // reach the supplicant; the phrase itself must appear nowhere in the log.
    QVERIFY(seen.contains(QStringLiteral("SET_NETWORK 0 psk ")
                          + QString::fromLatin1(UtilsHelper::wifiPsk(QStringLiteral("lab"), QStringLiteral("correct horse")))));
    QVERIFY(!seen.join('|').contains(QStringLiteral("correct horse")));
    // The switch shown on loads the driver; the join asks DHCP.
    QCOMPARE(m_runner.commandLines(), (QStringList{ QStringLiteral("insmod /lib/modules/3.2.0/8188eu.ko"),
                                                    QStringLiteral("udhcpc -i wlan0 -n -q") }));
    // Opened again: the pass phrase is gone.
    QTimer::singleShot(300, this, [&] {
        QCOMPARE(page.loginDialog()->passwordEdit()->text(), QString());
        page.loginDialog()->reject();
    });
    // A click in another column opens the dialog as well, and the name must change from "lab" to
    // the "hall" of row 2.
    page.slot_cellClicked(2, 1);
    QCOMPARE(page.loginDialog()->nameEdit()->text(), QStringLiteral("hall"));
}

// The supervisor's teardown deletes the main widget, and the login dialog
// with it, before the page: the page must not free the dialog again.
void tst_WifiSetting::mainWidgetGoingFirstTakesTheDialog()
{
    RuntimeSettings::setValue("EnableWifi", true);
    auto main = std::make_unique<QWidget>();
    // Registered before the page opens its dialog, as the dialog is expected to go down with this
    // widget.
    HMIMetaInfo::setMainWidget(main.get());
    {
        // The inner block makes the page die after the main widget, which is where a second delete
        // of the dialog would happen.
        WifiSetting page;
        page.show();
        page.slot_timerout();
        // Rejecting only closes the dialog so that the slot can return; the object must still
        // exist afterwards, as the next check shows.
        QTimer::singleShot(300, this, [&page] { page.loginDialog()->reject(); });
        page.slot_cellClicked(2, 1);
        QVERIFY(page.loginDialog());
        main.reset();
        QVERIFY(!page.loginDialog());
    }
    // The widget is already gone here, so the global pointer to it must not stay behind for later
    // code.
    HMIMetaInfo::setMainWidget(nullptr);
}

QTEST_MAIN(tst_WifiSetting)
#include "tst_WifiSetting.moc"
