#include "ChildProcess.h"
#include "ClientRemoteCall.h"
#include "DemoProject.h"
#include "FreePort.h"
#include "LogFixture.h"
#include "PanelBoxFrame.h"
#include "PanelInstall.h"
#include "PanelRootDir.h"
#include "PeerProcess.h"
#include "ProjectArchiveWriter.h"
#include "RemovableDisk.h"
#include "RequirePeer.h"
#include "SqliteShell.h"
#include "SupervisedDemo.h"
#include "TestTimeScale.h"
#include "XdoDisplay.h"
#include "XvfbTestMain.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QtTest>

namespace {

const int StartWaitMs = SupervisedDemo::startWaitMs();
const int WaitMs = SupervisedDemo::waitMs();
// The page's places on the 800 x 480 panel (landscape arrangement).
const QPoint kDiskSelector(255, 89);
const QPoint kTreeFirstRow(100, 150);
const int kTreeRowHeight = 26;
const QPoint kRecordButton(243, 387);
const QPoint kProjectButton(395, 332);
// The supervisor's question box: Yes left of the middle, OK (and the choice
// box's Yes) where the text ends.
const QPoint kBack(729, 31);
// The demo's start screen: "More", then its "Logs" and "Export".
const QPoint kStartToMore(755, 430);
const QPoint kMoreToLogs(105, 165);
const QPoint kLogsExport(80, 445);
// The demo's "Settings" on its start screen, and "Back" on "More".
const QPoint kStartToSettings(755, 342);
const QPoint kMoreToStart(755, 438);
// The variant's mark on its start screen.
const QRgb kMarkColour = qRgb(0xff, 0x00, 0xff);
const QRect kMarkRect(600, 380, 150, 60);

// The supervisor's log line of a page shown (not of one asked for).
QRegularExpression pageShown(int page)
{
    return QRegularExpression(QStringLiteral("settings panel: page %1$").arg(page),
                              QRegularExpression::MultilineOption);
}

int markPixels(const QImage &image)
{
    int count = 0;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            count += (line[x] & 0xffffff) == (kMarkColour & 0xffffff) ? 1 : 0;
    }
    return count;
}

// The demo with a magenta block on its start screen, as a project archive
// the builder makes (device type 2, version 1.4.0.76).
bool buildVariantArchive(const PanelRootDir &root, quint16 controllerPort, const QString &zip, QString *error)
{
    const QString plain = root.filePath(QStringLiteral("/pc/plain"));
    if (!buildDemoProject(QStringLiteral(PANEL_DEMO_DESCRIPTION), plain, controllerPort, error))
        return false;
    QFile demo(QStringLiteral(PANEL_DEMO_DESCRIPTION));
    if (!demo.open(QIODevice::ReadOnly))
        return false;
    QJsonObject root0 = QJsonDocument::fromJson(demo.readAll()).object();
    QJsonArray screens = root0.value(QStringLiteral("screens")).toArray();
    QJsonObject start = screens.at(0).toObject();
    QJsonArray objects = start.value(QStringLiteral("objects")).toArray();
    const QJsonArray props {
        QJsonArray { QStringLiteral("zValue"), QJsonObject { { QStringLiteral("double"), 50 } } },
        QJsonArray { QStringLiteral("pos"), QJsonObject { { QStringLiteral("point"), QJsonArray { kMarkRect.x(), kMarkRect.y() } } } },
        QJsonArray { QStringLiteral("rect"), QJsonObject { { QStringLiteral("rect"), QJsonArray { 0, 0, kMarkRect.width(), kMarkRect.height() } } } },
        QJsonArray { QStringLiteral("pen"), QJsonObject { { QStringLiteral("pen"), QJsonObject { { QStringLiteral("color"), QStringLiteral("#ff00ff") }, { QStringLiteral("width"), 1 } } } } },
        QJsonArray { QStringLiteral("brush"), QJsonObject { { QStringLiteral("brush"), QJsonObject { { QStringLiteral("color"), QStringLiteral("#ff00ff") } } } } },
        QJsonArray { QStringLiteral("fillStyle"), 1 },
    };
    objects.append(QJsonObject { { QStringLiteral("classId"), 10 }, { QStringLiteral("id"), 9601 }, { QStringLiteral("props"), props } });
    start.insert(QStringLiteral("objects"), objects);
    screens.replace(0, start);
    root0.insert(QStringLiteral("screens"), screens);
    // The controller's port as the running project has it.
    QJsonObject connections = root0.value(QStringLiteral("connections")).toObject();
    QJsonArray records = connections.value(QStringLiteral("records")).toArray();
    QJsonObject controller = records.at(0).toObject();
    QJsonArray properties;
    for (const QJsonValue &property : controller.value(QStringLiteral("properties")).toArray()) {
        const QJsonArray pair = property.toArray();
        properties.append(pair.at(0).toString() == QLatin1String("Port") ? QJsonArray { QStringLiteral("Port"), controllerPort } : pair);
    }
    controller.insert(QStringLiteral("properties"), properties);
    records.replace(0, controller);
    connections.insert(QStringLiteral("records"), records);
    root0.insert(QStringLiteral("connections"), connections);
    const QString project = root.filePath(QStringLiteral("/pc/variant"));
    ProjectBuilder builder;
    builder.setDescriptionFolder(QFileInfo(QStringLiteral(PANEL_DEMO_DESCRIPTION)).absolutePath());
    return builder.build(root0, project, error) && ProjectArchiveWriter::write(QJsonObject(), project, zip, error);
}

} // namespace

// The disks through the supervisor on a display of its own, driven with
// xdotool: a disk put in opens the panel behind its log-in, the data log
// goes to the disk as CSV, the runtime's own export writes there too, a
// project archive on the disk becomes the running project, and pulling the
// disk closes the panel.
class tst_SupervisorDisks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void diskThroughTheSupervisor_data();
    void diskThroughTheSupervisor();
    void logOnEndsWhileTheRuntimeIsUsed();

private:
    static bool answerBox(const QString &button, const QString &grabName);
};

void tst_SupervisorDisks::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
}

void tst_SupervisorDisks::cleanupTestCase()
{
}

bool tst_SupervisorDisks::answerBox(const QString &button, const QString &grabName)
{
    return answerPanelBox(button, grabName, WaitMs);
}

void tst_SupervisorDisks::diskThroughTheSupervisor_data()
{
    QTest::addColumn<bool>("image");
    QTest::newRow("folder disk") << false;
    QTest::newRow("FAT image") << true;
}

void tst_SupervisorDisks::diskThroughTheSupervisor()
{
    QFETCH(bool, image);
    if (image) {
        PANEL_REQUIRE_PROGRAM("mkfs.vfat", "dosfstools");
        // A kernel without vfat or loop devices, or a run without root, is no missing package.
        if (!RemovableDisk::imageUnavailable().isEmpty())
            QSKIP(qPrintable(RemovableDisk::imageUnavailable()));
    }
    SupervisedDemo panel;
    PanelRootDir &root = panel.root;
    QVERIFY(root.makeDir(QStringLiteral("/dev/input")));
    QString error;
    QVERIFY2(panel.prepare(QStringLiteral(PANEL_DEMO_DESCRIPTION), &error), qPrintable(error));
    QVERIFY2(panel.start(), qPrintable(panel.log()));
    PeerProcess &simulator = *panel.simulator;
    const qint64 supervisor = panel.supervisor->process.processId();
    const ClientRemoteCall client(panel.serverPort, 1000);
    // The runtime logs "Tank" once a second: some rows before the disk comes.
    QTest::qWait(scaledMs(4000));
    const QImage before = grabDisplay();
    saveGrab(before, QStringLiteral("disks_before.png"));

    // The disk goes in: the log-in page, then the import and export page.
    RemovableDisk disk(root);
    const qint64 from = panel.logSize();
    QVERIFY(image ? disk.insertImage() : disk.insert());
    QVERIFY(QDir().mkpath(disk.filePath(QStringLiteral("export"))));
    QVERIFY2(panel.waitForLog(from, QStringLiteral("one came")), qPrintable(panel.logSince(from)));
    QVERIFY2(panel.waitForLogInPage(), "the log-in page");
    saveGrab(grabDisplay(), QStringLiteral("disks_login.png"));
    QVERIFY(panel.typePassword());
    QVERIFY2(panel.waitForLog(from, QStringLiteral("settings panel: page 6")), qPrintable(panel.logSince(from)));
    QTest::qWait(scaledMs(1000));
    saveGrab(grabDisplay(), QStringLiteral("disks_page.png"));

    // The disk from its selector (the prompt row is not offered), then its
    // folder "export" in the tree.
    QVERIFY(clickAt(kDiskSelector));
    QTest::qWait(scaledMs(800));
    saveGrab(grabDisplay(), QStringLiteral("disks_selector.png"));
    QVERIFY(xdotool({ "key", "Down", "Return" }));
    QTest::qWait(scaledMs(1500));
    QVERIFY(clickAt(kTreeFirstRow));
    QTest::qWait(scaledMs(800));
    saveGrab(grabDisplay(), QStringLiteral("disks_tree.png"));

    // "Record": the data log (the choice's first entry), Yes, and the result.
    QVERIFY(clickAt(kRecordButton));
    QTest::qWait(scaledMs(1500));
    saveGrab(grabDisplay(), QStringLiteral("disks_record_clicked.png"));
    QVERIFY(answerBox(QStringLiteral("yes"), QStringLiteral("disks_record_choice.png")));
    QVERIFY(answerBox(QStringLiteral("yes"), QStringLiteral("disks_export_question.png")));
    QVERIFY(answerBox(QStringLiteral("ok"), QStringLiteral("disks_export_done.png")));
    const QStringList written = QDir(disk.filePath(QStringLiteral("export"))).entryList({ QStringLiteral("Tank_local_*.csv") });
    QCOMPARE(written.size(), 1);
    const QList<QStringList> csv = LogFixture::readCsv(disk.filePath(QStringLiteral("export/") + written.first()), QStringLiteral("gbk"));
    QVERIFY(csv.size() > 10);
    QCOMPARE(csv.at(0), QStringList { "#Tank" });
    const int logged = sqliteQuery(root.filePath(QStringLiteral("/home/velantra/log/LocalLog.db")),
                                   QStringLiteral("select LineCount from DataLogFileInfo where Id = 1"))
                           .toInt();
    int rows = 0;
    while (10 + rows < csv.size() && csv.at(10 + rows).size() == 6)
        ++rows;
    QVERIFY2(rows > 2 && qAbs(rows - logged) <= 10, qPrintable(QStringLiteral("%1 rows written, %2 logged").arg(rows).arg(logged)));

    // Back on the page of a disk visit: the runtime's screens again; its own
    // export ("More", "Logs", "Export") now writes to the disk too.
    QVERIFY(clickAt(kBack));
    QVERIFY(panel.waitForLog(from, QStringLiteral("settings panel left")));
    QTest::qWait(scaledMs(1500));
    QVERIFY(clickAt(kStartToMore));
    QTest::qWait(scaledMs(1500));
    QVERIFY(clickAt(kMoreToLogs));
    QTest::qWait(scaledMs(1500));
    QCOMPARE(simulator.request(QStringLiteral("set hr 130 0")), QStringLiteral("ok"));
    QVERIFY(clickAt(kLogsExport));
    const auto status = [&simulator] {
        return simulator.request(QStringLiteral("get hr 130 1")).split(' ', Qt::SkipEmptyParts).value(1).toInt();
    };
    QTRY_COMPARE_WITH_TIMEOUT(status(), 4, WaitMs);
    saveGrab(grabDisplay(), QStringLiteral("disks_runtime_export.png"));
    QVERIFY(QFileInfo(disk.filePath(QStringLiteral("LogRecord"))).isDir());
    QVERIFY(!QDir(disk.filePath(QStringLiteral("LogRecord"))).entryList({ QStringLiteral("Tank_*.csv") }).isEmpty());

    // Pulled while the page shows: the panel leaves.
    QVERIFY(disk.pull());
    QTest::qWait(scaledMs(3000));
    qint64 again = panel.logSize();
    QVERIFY(image ? disk.insertImage() : disk.insert());
    QVERIFY(panel.waitForLog(again, QStringLiteral("settings panel: page 6")));
    QTest::qWait(scaledMs(1000));
    saveGrab(grabDisplay(), QStringLiteral("disks_page_again.png"));
    again = panel.logSize();
    QVERIFY(disk.pull());
    QVERIFY(panel.waitForLog(again, QStringLiteral("settings panel left")));
    QTest::qWait(scaledMs(1000));
    saveGrab(grabDisplay(), QStringLiteral("disks_pulled.png"));

    // A project archive on the disk: "HMI Pro.", no firmware with it, and the
    // runtime comes back on the new project.
    QVERIFY2(buildVariantArchive(root, panel.controllerPort, disk.filePath(QStringLiteral("variant.zip")), &error), qPrintable(error));
    again = panel.logSize();
    QVERIFY(image ? disk.insertImage() : disk.insert());
    // The panel left on the page: it comes back on it.
    QVERIFY(panel.waitForLog(again, QStringLiteral("one came")));
    QTest::qWait(scaledMs(1500));
    QVERIFY(clickAt(kDiskSelector));
    QTest::qWait(scaledMs(800));
    QVERIFY(xdotool({ "key", "Down", "Return" }));
    QTest::qWait(scaledMs(1500));
    // The tree's rows are sorted: "LogRecord", "export", "variant.zip".
    QVERIFY(clickAt(kTreeFirstRow + QPoint(0, 2 * kTreeRowHeight)));
    QTest::qWait(scaledMs(800));
    saveGrab(grabDisplay(), QStringLiteral("disks_archive_chosen.png"));
    const qint64 oldRuntime = childPid(supervisor, "PanelRuntime");
    QVERIFY(clickAt(kProjectButton));
    QVERIFY(answerBox(QStringLiteral("no"), QStringLiteral("disks_firmware_question.png")));
    QTRY_VERIFY2_WITH_TIMEOUT(childPid(supervisor, "PanelRuntime") != 0
                                  && childPid(supervisor, "PanelRuntime") != oldRuntime
                                  && client.checkRuntimeStatus(),
                              qPrintable(panel.logSince(again)), StartWaitMs);
    QImage after;
    QTRY_VERIFY_WITH_TIMEOUT(markPixels(after = grabDisplay()) >= kMarkRect.width() * kMarkRect.height() / 2, StartWaitMs);
    saveGrab(after, QStringLiteral("disks_new_project.png"));
}

// The settings log-on ends after its time (shortened from outside) although
// the runtime's screens are pressed all through it: then the demo's
// "Settings" and a disk put in both bring the log-in page, and the disk's
// page comes only after the password. A CTest entry of its own,
// tst_SupervisorLogOff.
void tst_SupervisorDisks::logOnEndsWhileTheRuntimeIsUsed()
{
    if (!qEnvironmentVariableIsSet("PANEL_SUPERVISOR_LOGOFF"))
        QSKIP("runs as tst_SupervisorLogOff");
    const int logoffMs = scaledMs(15000);
    SupervisedDemo panel;
    PanelRootDir &root = panel.root;
    QVERIFY(root.makeDir(QStringLiteral("/dev/input")));
    QString error;
    QVERIFY2(panel.prepare(QStringLiteral(PANEL_DEMO_DESCRIPTION), &error), qPrintable(error));
    qputenv("PANEL_SETTINGS_LOGOFF_MS", QByteArray::number(logoffMs));
    const bool started = panel.start();
    qunsetenv("PANEL_SETTINGS_LOGOFF_MS");
    QVERIFY2(started, qPrintable(panel.log()));
    QVERIFY2(panel.waitForStartScreen(QStringLiteral(PANEL_DEMO_DESCRIPTION)), qPrintable(panel.log()));

    // Logged on at the panel, then back to the runtime.
    const qint64 from = panel.logSize();
    QVERIFY2(panel.openSettings(kStartToSettings, 1), qPrintable(panel.logSince(from)));
    QVERIFY(clickAt(kBack));
    QVERIFY2(panel.waitForLog(from, QStringLiteral("settings panel left")), qPrintable(panel.logSince(from)));

    // The runtime used ("More", "Back") past the log-off time.
    const qint64 used = panel.logSize();
    QElapsedTimer using_;
    using_.start();
    int taps = 0;
    while (using_.elapsed() < logoffMs + scaledMs(3000)) {
        QVERIFY(clickAt(taps++ % 2 == 0 ? kStartToMore : kMoreToStart));
        QTest::qWait(scaledMs(1000));
    }
    if (taps % 2 == 1)
        QVERIFY(clickAt(kMoreToStart));
    QVERIFY2(panel.waitForLog(used, QStringLiteral("logged off after")), qPrintable(panel.logSince(used)));
    QTest::qWait(scaledMs(1500));
    saveGrab(grabDisplay(), QStringLiteral("logoff_runtime_used.png"));

    // "Settings": the log-in page, not the menu; Back leaves it.
    qint64 asked = panel.logSize();
    QVERIFY(clickAt(kStartToSettings));
    QVERIFY2(panel.waitForLog(asked, QStringLiteral("the log-in page for page 1")), qPrintable(panel.logSince(asked)));
    QVERIFY2(panel.waitForLogInPage(), "the log-in page");
    saveGrab(grabDisplay(), QStringLiteral("logoff_settings.png"));
    QVERIFY(!panel.logSince(asked).contains(pageShown(1)));
    QVERIFY(clickAt(kBack));
    QVERIFY2(panel.waitForLog(asked, QStringLiteral("settings panel left")), qPrintable(panel.logSince(asked)));
    QTRY_VERIFY_WITH_TIMEOUT(!SupervisedDemo::showsSettingsPanel(grabDisplay()), WaitMs);

    // A disk: the log-in page first, the disk's page after the password.
    RemovableDisk disk(root);
    asked = panel.logSize();
    QVERIFY(disk.insert());
    QVERIFY2(panel.waitForLog(asked, QStringLiteral("the log-in page for page 6")), qPrintable(panel.logSince(asked)));
    QVERIFY2(panel.waitForLogInPage(), "the log-in page");
    saveGrab(grabDisplay(), QStringLiteral("logoff_disk.png"));
    QVERIFY(!panel.logSince(asked).contains(pageShown(6)));
    QVERIFY(panel.typePassword());
    QVERIFY2(panel.waitForLog(asked, QStringLiteral("settings panel: page 6")), qPrintable(panel.logSince(asked)));
    QTest::qWait(scaledMs(1000));
    saveGrab(grabDisplay(), QStringLiteral("logoff_disk_page.png"));
}

PANEL_XVFB_TEST_MAIN(tst_SupervisorDisks)

#include "tst_SupervisorDisks.moc"
