/*
 * Tests how the settings panel reacts when disks, a code reader, a mouse or a Wi-Fi stick come and
 * go, with a folder tree standing for the board. init() builds the root, settings, logger, command
 * runner and recording server and makes several of them known through process-wide setters. A test
 * then stores its own settings if needed, makes the loader if it wants one, and last the panel. It
 * changes files under the root and waits for mountStatus records or for the panel to follow.
 * cleanup() withdraws the shared pointers and destroys everything from the panel down to the root.
 */
#include "ConfigPanel.h"
#include "DiskComboBox.h"
#include "DownloadPage.h"
#include "HMILoader.h"
#include "HMIMetaInfo.h"
#include "LoginPage.h"
#include "MainPanel.h"
#include "MountStatusRecord.h"
#include "PanelAutostartMetaDate.h"
#include "PanelInstall.h"
#include "PanelRootDir.h"
#include "PasswordLineEdit.h"
#include "ReadUSBInfoThread.h"
#include "RecordingCommandRunner.h"
#include "RecordingRemoteServer.h"
#include "RemovableDisk.h"
#include "RemovableWatch.h"
#include "RuntimeSettings.h"
#include "SecurityPage.h"
#include "TLoger.h"
#include "TcpClient.h"
#include "TcpServer.h"
#include "TestTimeScale.h"
#include "UtilsHelper.h"

#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QLabel>
#include <QtTest>

#include <fcntl.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int WaitMs = 10000;

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes the parent folders too, as tests write to places init() does not create. Opening for write
// truncates, so empty bytes clear a file and still return true.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The record as 18 bytes from its nine words.
QByteArray record(std::initializer_list<int> words)
{
    // Words are filled from index 0, nine at most. The rest stay as a default-made status has
    // them, and the shorter lists in the tests count on zeros there.
    tagMountStatus status;
    int i = 0;
    for (int word : words)
        status.w[i++] = quint16(word);
    return status.toBytes();
}

// Each code gives a press (1) and a release (0) as raw input_event structs, so five codes make ten
// events. The braces zero the time fields.
QByteArray keyEvents(const QList<int> &codes)
{
    QByteArray bytes;
    for (int code : codes) {
        for (int value : { 1, 0 }) {
            input_event event {};
            event.type = EV_KEY;
            event.code = quint16(code);
            event.value = value;
            bytes.append(reinterpret_cast<const char *>(&event), sizeof event);
        }
    }
    return bytes;
}

} // namespace

// The settings panel's watch of the board's devices, in this process: disks
// inserted and pulled as folders under the panel root (the real road of the
// "/dev" watch and the 2 s poll), the records the runtime gets at a
// recording server, the commands at a recording runner; code readers on
// FIFOs, the mouse and the Wi-Fi stick as device files.
class tst_DiskWatch : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void diskComesAndGoes_data();
    void diskComesAndGoes();
    void inAndOutWithinOnePoll();
    void hiddenPanelOpensOnTheDisk_data();
    void hiddenPanelOpensOnTheDisk();
    void defaultPasswordLeadsOnToTheDiskPage();
    void pulledDiskEndsThePage_data();
    void pulledDiskEndsThePage();
    void firstPollOfT113DoesNothing();
    void codeReaderGetsItsReader();
    void mouseShowsTheCursor();
    void wifiEntryFollowsTheStick();

private:
    void makePanel(bool shown);
    void makeLoader();
    void storeSettings(const QString &password, bool showDownloadPage);
    // The mountStatus records that reached the runtime so far.
    QList<QByteArray> records();
    // The watch polls 2 s after the folder changes; a loaded machine adds its own delay.
    bool waitForRecords(int count, int ms = WaitMs);

    std::unique_ptr<PanelRootDir> m_root;
    std::unique_ptr<PanelInstall> m_install;
    std::unique_ptr<TLoger> m_logger;
    std::unique_ptr<RecordingServer> m_runtime;
    std::unique_ptr<HMILoader> m_loader;
    std::unique_ptr<ConfigPanel> m_panel;
    // Lives as long as the test object, so init() has to clear what the test before has recorded.
    RecordingCommandRunner m_commands;
};

void tst_DiskWatch::init()
{
    m_root = std::make_unique<PanelRootDir>();
    m_install = std::make_unique<PanelInstall>(*m_root);
    RuntimeSettings::setSystemSettingsFolder(m_install->programFolder());
    HMIMetaInfo::setProjectPath(m_install->projectFolder());
    QVERIFY(m_root->makeDir(QStringLiteral("/logs")));
    QVERIFY(m_root->makeDir(QStringLiteral("/dev/input")));
    m_logger = std::make_unique<TLoger>(m_root->filePath(QStringLiteral("/logs/main.txt")));
    PanelAutostartMetaDate::setLogger(m_logger.get());
    m_commands.clear();
    CommandRunner::setInstance(&m_commands);
    m_runtime = std::make_unique<RecordingServer>();
    // Port 0 leaves the choice to the system; the port really taken is passed on through the
    // environment before a panel exists.
    QVERIFY(m_runtime->start(0));
    qputenv("PANEL_RUNTIME_SERVER_PORT", QByteArray::number(m_runtime->serverPort()));
    UtilsHelper::setMountedUdiskStatus(false);
    UtilsHelper::setMountedSdCardStatus(false);
    storeSettings(QString(), true);
}

void tst_DiskWatch::cleanup()
{
    // The panel goes first, while what it was set up with still exists. PanelAutostartMetaDate
    // holds loader and logger by pointer, so each pointer is set to null before its object is
    // destroyed.
    m_panel.reset();
    PanelAutostartMetaDate::setHmiLoader(nullptr);
    m_loader.reset();
    m_runtime.reset();
    TcpServer::setClean();
    CommandRunner::setInstance(nullptr);
    RuntimeSettings::releaseSystemSettings();
    HMIMetaInfo::setClean();
    PanelAutostartMetaDate::setLogger(nullptr);
    m_logger.reset();
    m_install.reset();
    m_root.reset();
    UtilsHelper::setMountedUdiskStatus(false);
    UtilsHelper::setMountedSdCardStatus(false);
}

void tst_DiskWatch::storeSettings(const QString &password, bool showDownloadPage)
{
    // QSettings writes its changes out when destroyed, so runtime.ini is on disk once this
    // returns.
    QSettings ini(m_install->projectFolder() + QStringLiteral("/runtime.ini"), QSettings::IniFormat);
    ini.setValue(QStringLiteral("password/local"), password);
    ini.setValue(QStringLiteral("ShowDownloadPage"), showDownloadPage);
}

void tst_DiskWatch::makePanel(bool shown)
{
    m_panel = std::make_unique<ConfigPanel>();
    // One hour, so that no tick of the log-in page falls into a test.
    m_panel->loginPage()->setTickInterval(3600000);
    m_panel->resize(800, 480);
    if (shown) {
        m_panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel.get()));
    }
    // The start of the watch may already find devices. Its worker is waited for and the server
    // emptied, so a test counts only the records of its own changes.
    m_panel->initMountWatch();
    m_panel->removableWatch()->waitForWorker();
    m_runtime->clear();
}

void tst_DiskWatch::makeLoader()
{
    QVERIFY(m_install->installProgram(QStringLiteral("PanelRuntimeStandIn"), QStringLiteral("PanelRuntime")));
    QFile database(m_install->projectFolder() + QStringLiteral("/runtime.db"));
    QVERIFY(database.open(QIODevice::WriteOnly));
    m_loader = std::make_unique<HMILoader>();
    m_loader->setProgramFolder(m_install->programFolder());
    PanelAutostartMetaDate::setHmiLoader(m_loader.get());
    QVERIFY(m_loader->start(false, false));
}

QList<QByteArray> tst_DiskWatch::records()
{
    // Lets the watch's worker finish first, so that a record still being made is not missed.
    if (m_panel)
        m_panel->removableWatch()->waitForWorker();
    return m_runtime->payloads("mountStatus");
}

bool tst_DiskWatch::waitForRecords(int count, int ms)
{
    // A surplus record passes here too, so the tests compare the whole list afterwards. The wait
    // keeps the event loop running, which the poll timer needs.
    return QTest::qWaitFor([this, count] { return m_runtime->payloads("mountStatus").size() >= count; }, scaledMs(ms));
}

void tst_DiskWatch::diskComesAndGoes_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("inserted");
    QTest::addColumn<QByteArray>("pulled");
    QTest::addColumn<QStringList>("commands");
    // The data function runs before init(), when there is no root yet; the test fills in %1.
    const QString udisk = QStringLiteral("umount %1/mnt/udisk");
    // Counting words from 0, a USB disk uses 0, 3 and 4: word 0 is 1 in the insertion's record and
    // 2 in the pull's, word 3 counts pulls and word 4 insertions. The counts run on, so the pull's
    // record has 1 in both. An SD card does the same in words 1, 5 and 6, without umount.
    QTest::newRow("USB disk") << int(RemovableDisk::UsbDisk) << record({ 1, 0, 0, 0, 1 }) << record({ 2, 0, 0, 1, 1 })
                              << QStringList { udisk };
    QTest::newRow("SD card") << int(RemovableDisk::SdCard) << record({ 0, 1, 0, 0, 0, 0, 1 })
                             << record({ 0, 2, 0, 0, 0, 1, 1 }) << QStringList();
}

void tst_DiskWatch::diskComesAndGoes()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, inserted);
    QFETCH(QByteArray, pulled);
    QFETCH(QStringList, commands);
    makePanel(true);
    const bool usb = kind == RemovableDisk::UsbDisk;
    RemovableDisk disk(*m_root, RemovableDisk::Kind(kind));
    QVERIFY(disk.insert());
    QVERIFY2(waitForRecords(1), "no record after the insertion");
    // Gives a surplus record time to arrive, so the one-element list also proves that none was
    // sent twice.
    QTest::qWait(300);
    QCOMPARE(records(), QList<QByteArray> { inserted });
    QCOMPARE(usb ? UtilsHelper::mountedUdiskStatus() : UtilsHelper::mountedSdCardStatus(), 1);
    QVERIFY(m_panel->mainPanel()->button("Download")->isEnabled());

    m_runtime->clear();
    QVERIFY(disk.pull());
    QVERIFY(waitForRecords(1));
    QCOMPARE(records(), QList<QByteArray> { pulled });
    QCOMPARE(usb ? UtilsHelper::mountedUdiskStatus() : UtilsHelper::mountedSdCardStatus(), 0);
    for (QString &command : commands)
        command = command.arg(QDir::cleanPath(m_root->path()));
    QCOMPARE(m_commands.commandLines(), commands);
    QVERIFY(!m_panel->mainPanel()->button("Download")->isEnabled());
}

// A disk pulled and another put in before the poll: both counted, the mark
// stays, and the new disk is not unmounted under the panel.
void tst_DiskWatch::inAndOutWithinOnePoll()
{
    makePanel(true);
    RemovableDisk disk(*m_root);
    QVERIFY(disk.insert(QStringLiteral("/dev/sda1")));
    QVERIFY(waitForRecords(1));
    m_runtime->clear();
    // The record joins both changes: word 0 is 3, the 1 of an insertion and the 2 of a pull
    // together, word 3 is 1, and word 4 is 2 for sda1 and sdb1.
    QVERIFY(disk.swap(QStringLiteral("/dev/sdb1")));
    QVERIFY(waitForRecords(1));
    QCOMPARE(records(), QList<QByteArray> { record({ 3, 0, 0, 1, 2 }) });
    QCOMPARE(UtilsHelper::mountedUdiskStatus(), 1);
    QCOMPARE(m_commands.commandLines(), QStringList());
}

void tst_DiskWatch::hiddenPanelOpensOnTheDisk_data()
{
    QTest::addColumn<bool>("showDownloadPage");
    QTest::newRow("ShowDownloadPage") << true;
    QTest::newRow("ShowDownloadPage false") << false;
}

void tst_DiskWatch::hiddenPanelOpensOnTheDisk()
{
    QFETCH(bool, showDownloadPage);
    // Not the default password, so the panel stops at the log-in page, 0, and log-on leads
    // straight to page 6. Stored before loader and panel are made.
    storeSettings(QStringLiteral("1"), showDownloadPage);
    makeLoader();
    makePanel(false);
    RemovableDisk disk(*m_root);
    QVERIFY(disk.insert());
    QVERIFY(waitForRecords(1));
    QTest::qWait(300);
    QCOMPARE(m_panel->mainPanel()->button("Download")->isEnabled(), true);
    if (!showDownloadPage) {
        QVERIFY(!m_panel->isVisible());
        return;
    }
    QTRY_VERIFY(m_panel->isVisible());
    QVERIFY(m_panel->enteredByDisk());
    QCOMPARE(m_panel->currentPageId(), 0);
    // The log-in page says why it came up.
    QVERIFY(m_panel->loginPage()->diskNote()->isVisible());
    m_panel->slot_logon();
    QCOMPARE(m_panel->currentPageId(), 6);
    auto *page = qobject_cast<DownloadPage *>(m_panel->findPage(6));
    QVERIFY(page && page->isVisible());
    QCOMPARE(page->diskSelector()->count(), 2);
    // Back on the page of a disk visit leaves the panel.
    m_panel->slot_pageBack();
    QVERIFY(!m_panel->isVisible());
    QVERIFY(!m_panel->enteredByDisk());
    // Logged off, the panel opened for its settings says nothing of a disk.
    m_panel->slot_autoLogoff();
    m_panel->slot_changePage(1);
    m_panel->show();
    QCOMPARE(m_panel->currentPageId(), 0);
    QVERIFY(!m_panel->loginPage()->diskNote()->isVisible());
    m_loader->stop();
}

void tst_DiskWatch::defaultPasswordLeadsOnToTheDiskPage()
{
    // With the default password in force, log-on leads to page 3, the SecurityPage, and the way to
    // the disk page waits for the change.
    storeSettings(RuntimeSettings::defaultValue("/password/local"), true);
    makePanel(false);
    RemovableDisk disk(*m_root);
    QVERIFY(disk.insert());
    QTRY_VERIFY_WITH_TIMEOUT(m_panel->isVisible(), WaitMs);
    m_panel->slot_logon();
    QCOMPARE(m_panel->currentPageId(), 3);
    // Not before the built-in password has been changed.
    m_panel->slot_pageBack();
    QCOMPARE(m_panel->currentPageId(), 3);
    auto *page = m_panel->findChild<SecurityPage *>();
    QVERIFY(page && page->isVisible());
    QTest::keyClicks(page->oldEdit(), RuntimeSettings::defaultValue("/password/local"));
    QTest::keyClicks(page->newEdit(), QStringLiteral("4711"));
    QTest::keyClicks(page->confirmEdit(), QStringLiteral("4711"));
    QTest::mouseClick(page->applyButton(), Qt::LeftButton);
    // No call here asks for page 6: applying the new password resumes the way there.
    QTRY_COMPARE_WITH_TIMEOUT(m_panel->currentPageId(), 6, WaitMs);
}

void tst_DiskWatch::pulledDiskEndsThePage_data()
{
    QTest::addColumn<bool>("byDisk");
    QTest::newRow("page opened from the menu: back to the menu") << false;
    QTest::newRow("page opened by the disk: the panel leaves") << true;
}

void tst_DiskWatch::pulledDiskEndsThePage()
{
    QFETCH(bool, byDisk);
    makeLoader();
    RemovableDisk disk(*m_root);
    // A hidden panel is opened by the disk; a shown one stays where it is and the test turns to
    // page 6 itself. With the empty password from init() neither way needs slot_logon().
    makePanel(!byDisk);
    QVERIFY(disk.insert());
    QVERIFY(waitForRecords(1));
    if (!byDisk) {
        QTest::qWait(300);
        m_panel->slot_changePage(6);
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_panel->currentPageId(), 6, WaitMs);
    QCOMPARE(m_panel->enteredByDisk(), byDisk);
    m_runtime->clear();
    QVERIFY(disk.pull());
    QVERIFY(waitForRecords(1));
    QTest::qWait(300);
    if (byDisk) {
        QVERIFY(!m_panel->isVisible());
        QVERIFY(!m_panel->enteredByDisk());
    } else {
        QCOMPARE(m_panel->currentPageId(), 1);
        QVERIFY(m_panel->isVisible());
    }
    m_loader->stop();
}

void tst_DiskWatch::firstPollOfT113DoesNothing()
{
    HMIMetaInfo::setDeviceType(130);
    makePanel(true);
    RemovableDisk disk(*m_root);
    QVERIFY(disk.insert());
    // 3 s is longer than the 2 s poll, so the first poll has passed without a record. The timer is
    // idle by then, and the call of the slot below acts as the second poll.
    QVERIFY2(!waitForRecords(1, 3000), "the first poll of a T113 board looks at nothing");
    QVERIFY(!m_panel->mountTimer()->isActive());
    m_panel->slot_mountDevTimeout();
    QCOMPARE(records(), QList<QByteArray> { record({ 1, 0, 0, 0, 1 }) });
}

// A code reader on a FIFO: its reader starts, a reading goes to the runtime,
// and the reader stops when the device goes.
void tst_DiskWatch::codeReaderGetsItsReader()
{
    const QString socket = m_root->filePath(QStringLiteral("/tmp/channel"));
    QVERIFY(m_root->makeDir(QStringLiteral("/tmp")));
    QVERIFY2(TcpServer::instance()->listen(socket), qPrintable(TcpServer::instance()->errorString()));
    TcpClient client(socket);
    QTRY_VERIFY_WITH_TIMEOUT(TcpServer::instance()->hasClient(), WaitMs);
    const QString fifo = m_root->filePath(QStringLiteral("/dev/input/event7"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Opened for both directions, the FIFO has both ends at once: this open does not wait for a
    // partner, and the code reader meets no end of file while feed is open.
    const int feed = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK);
    QVERIFY(feed >= 0);
    // The Handlers line ties the scanner to event7, the name of the FIFO. The list has to exist
    // before makePanel() starts the watch.
    const QString devices = m_root->filePath(QStringLiteral("/proc/bus/input/devices"));
    QVERIFY(writeFile(devices, "I: Bus=0003 Vendor=0c2e Product=0b61 Version=0110\nN: Name=\"Scanner\"\n"
                               "H: Handlers=sysrq kbd event7\n\n"));
    makePanel(true);
    QCOMPARE(m_panel->removableWatch()->readers().size(), 1);
    QTRY_VERIFY(m_panel->removableWatch()->readers().first()->isRunning());
    QCOMPARE(records(), QList<QByteArray> {});
    QCOMPARE(m_panel->removableWatch()->record().hidInsertions, quint16(1));

    QSignalSpy received(&client, &TcpClient::received);
    // Enter ends the reading and is not part of it: the five keys arrive as "7 1234", led by the 7
    // of event7.
    const QByteArray keys = keyEvents({ KEY_1, KEY_2, KEY_3, KEY_4, KEY_ENTER });
    QCOMPARE(::write(feed, keys.constData(), size_t(keys.size())), ssize_t(keys.size()));
    QTRY_VERIFY_WITH_TIMEOUT(!received.isEmpty(), WaitMs);
    QCOMPARE(received.first().at(0).toString(), QStringLiteral("UsbIdToReadData"));
    QCOMPARE(received.first().at(1).toByteArray(), QByteArray("7 1234"));

    // Gone: stopped, and the runtime hears of it (an input device, no disk).
    QVERIFY(writeFile(devices, QByteArray()));
    // Emptying the list changes nothing in the device folder, so a new file there brings on the
    // poll. The FIFO still exists: that the reader is gone is told from the list.
    QVERIFY(writeFile(m_root->filePath(QStringLiteral("/dev/input/touch")), "x"));
    // The poll's disk scan tells its (empty) record, the input scan the reader gone.
    QVERIFY(waitForRecords(2));
    // Word 8 keeps the one insertion in both records; the second adds 2 in word 2 and a removal in
    // word 7.
    QCOMPARE(records(), (QList<QByteArray> { record({ 0, 0, 0, 0, 0, 0, 0, 0, 1 }), record({ 0, 0, 2, 0, 0, 0, 0, 1, 1 }) }));
    QVERIFY(m_panel->removableWatch()->readers().isEmpty());
    ::close(feed);
    m_panel->closeUsbThread();
    QVERIFY(readFile(m_root->filePath(QStringLiteral("/logs/main.txt"))).contains("closeUsbThread:Thread.size():0"));
}

void tst_DiskWatch::mouseShowsTheCursor()
{
    QApplication::setOverrideCursor(Qt::BlankCursor);
    makePanel(true);
    QVERIFY(writeFile(m_root->filePath(QStringLiteral("/dev/input/mouse1")), "x"));
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::overrideCursor(), WaitMs);
    QVERIFY(QFile::remove(m_root->filePath(QStringLiteral("/dev/input/mouse1"))));
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::overrideCursor(), WaitMs);
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BlankCursor);
    // Override cursors form a stack in the application, so all are popped before the next test.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void tst_DiskWatch::wifiEntryFollowsTheStick()
{
    HMIMetaInfo::setDeviceType(104);
    QVERIFY(m_root->makeDir(QStringLiteral("/sys/class/net/wlan0")));
    makePanel(true);
    QToolButton *wifi = m_panel->mainPanel()->button("WifiSetting");
    QVERIFY(wifi && wifi->isVisible());
    QVERIFY(QDir(m_root->filePath(QStringLiteral("/sys/class/net/wlan0"))).removeRecursively());
    // Removing the folder under /sys is no change in /dev, so a new file there sets off the next
    // look at wlan0. wlan-back does the same for the return.
    QVERIFY(writeFile(m_root->filePath(QStringLiteral("/dev/wlan-gone")), "x"));
    QTRY_VERIFY_WITH_TIMEOUT(!wifi->isVisible(), WaitMs);
    QVERIFY(m_root->makeDir(QStringLiteral("/sys/class/net/wlan0")));
    QVERIFY(writeFile(m_root->filePath(QStringLiteral("/dev/wlan-back")), "x"));
    QTRY_VERIFY_WITH_TIMEOUT(wifi->isVisible(), WaitMs);
}

QTEST_MAIN(tst_DiskWatch)
#include "tst_DiskWatch.moc"
