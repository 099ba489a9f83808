#include "ChildProcess.h"
#include "ClientRemoteCall.h"
#include "DemoProject.h"
#include "FreePort.h"
#include "OwnXvfb.h"
#include "PanelInstall.h"
#include "PanelRootDir.h"
#include "PeerProcess.h"
#include "RemovableDisk.h"
#include "SupervisedPanel.h"
#include "TestTimeScale.h"
#include "UtilsHelper.h"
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
// Page 6's places on the 800 x 480 panel (landscape arrangement).
const QPoint kDiskSelector(255, 89);
const QPoint kUpload(704, 332);
// The upload dialog's address and name fields, its OK.
const QPoint kUploadIp(480, 193);
const QPoint kUploadName(480, 240);
const QPoint kUploadOk(453, 287);
// The upload's boxes: Yes left of the middle, OK in it.
const QPoint kOverwriteYes(347, 274);
const QPoint kBoxOk(400, 274);
// Page 18's places on the 800 x 480 panel (landscape arrangement).
const QPoint kTreeFirstRow(100, 150);
const QPoint kPlcProgram(246, 442);
const QPoint kMore(553, 442);
// "More" once the export and import rows show.
const QPoint kMoreShown(548, 332);
// The transfer dialog's OK and the result's OK (both centred on the panel).
const QPoint kDialogOk(428, 289);
const QPoint kResultOk(400, 274);

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 13 + 5) & 0xFF);
    return bytes;
}

} // namespace

// A panel with a built-in controller (type 108) through the supervisor on a
// display of its own, driven with xdotool: the disk's page shows the update
// row alone, "More" toggles the rest, and "PLC Pro." sends the disk's
// program to the controller double with the dialog's address as it comes.
class tst_SupervisorPlcTransfer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void programToTheBuiltInController();
    void userFileFromBx300();

private:
    bool waitForLog(qint64 from, const QString &text, int ms = 0);
    QString m_logFile;
};

void tst_SupervisorPlcTransfer::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
}

bool tst_SupervisorPlcTransfer::waitForLog(qint64 from, const QString &text, int ms)
{
    return QTest::qWaitFor([&] { return readText(m_logFile).mid(int(from)).contains(text); }, ms > 0 ? ms : WaitMs);
}

void tst_SupervisorPlcTransfer::programToTheBuiltInController()
{
    PanelRootDir root;
    PanelInstall install(root);
    QVERIFY(installSupervisedPanel(root, install));
    QVERIFY(root.makeDir(QStringLiteral("/dev/input")));
    DeviceIdentify identity;
    identity.deviceType = 108;
    QVERIFY(UtilsHelper::setDeviceIdentify(identity));
    PeerProcess controller(QStringLiteral("/usr/bin/python3"), { QStringLiteral(PANEL_PLC_DOUBLE), QStringLiteral("0") });
    QVERIFY2(controller.start(), qPrintable(controller.errorString()));
    qputenv("PANEL_PLC_TRANSFER_PORT", controller.readyLine().section(QLatin1Char(' '), 1, 1).toLatin1());
    QString error;
    QVERIFY2(buildDemoProject(QStringLiteral(PANEL_DEMO_DESCRIPTION), install.projectFolder(), freePort(), &error),
             qPrintable(error));
    QVERIFY(install.useTestPanelSettings());
    {
        QSettings ini(QDir(install.projectFolder()).filePath(QStringLiteral("runtime.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("password/local"), QStringLiteral("1"));
    }
    const quint16 serverPort = freePort();
    TestSupervisor running(install, serverPort, 0);
    QVERIFY(running.started());
    m_logFile = root.filePath(QStringLiteral("/logs/PanelAutoStart/PanelAutoStart.txt"));
    // The supervisor takes the disks there at start-up as already known: the
    // disk goes in only once it runs the runtime, long after that first look.
    const ClientRemoteCall client(serverPort, 1000);
    QTRY_VERIFY2_WITH_TIMEOUT(childPid(running.process.processId(), "PanelRuntime") != 0 && client.checkRuntimeStatus(),
                              qPrintable(readText(m_logFile)), StartWaitMs);
    QTest::qWait(scaledMs(2000));

    // The disk with the program goes in: the log-in page, then page 18.
    RemovableDisk disk(root);
    const QByteArray program = pattern(3000);
    const qint64 from = QFileInfo(m_logFile).size();
    QVERIFY(disk.insert());
    {
        QFile file(disk.filePath(QStringLiteral("prog.down")));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(program) == program.size());
    }
    QVERIFY2(waitForLog(from, QStringLiteral("one came")), qPrintable(readText(m_logFile).mid(int(from))));
    QTest::qWait(scaledMs(1500));
    QProcess search;
    search.start(QStringLiteral("xdotool"), { "search", "--onlyvisible", "--name", "^PanelAutoStart$" });
    QVERIFY(search.waitForFinished(WaitMs));
    const QString window = QString::fromLatin1(search.readAllStandardOutput()).split('\n').value(0).trimmed();
    QVERIFY2(!window.isEmpty(), "the supervisor's window");
    QVERIFY(xdotool({ "windowfocus", "--sync", window }));
    QVERIFY(xdotool({ "type", "--delay", "80", "1" }));
    QVERIFY(xdotool({ "key", "Return" }));
    QVERIFY2(waitForLog(from, QStringLiteral("settings panel: page 18")), qPrintable(readText(m_logFile).mid(int(from))));
    QTest::qWait(scaledMs(1500));
    const QImage page = grabDisplay();
    saveGrab(page, QStringLiteral("plc_page18.png"));

    // "More" shows the export and import rows, again hides them.
    QVERIFY(clickAt(kMore));
    QTest::qWait(scaledMs(1000));
    const QImage more = grabDisplay();
    saveGrab(more, QStringLiteral("plc_page18_more.png"));
    QVERIFY(more != page);
    QVERIFY(clickAt(kMoreShown));
    QTest::qWait(scaledMs(1000));
    saveGrab(grabDisplay(), QStringLiteral("plc_page18_less.png"));

    // The program in the tree (rooted at the disk at once), "PLC Pro.", OK.
    QVERIFY(clickAt(kTreeFirstRow));
    QTest::qWait(scaledMs(800));
    QVERIFY(clickAt(kPlcProgram));
    QTest::qWait(scaledMs(1500));
    const QImage dialog = grabDisplay();
    saveGrab(dialog, QStringLiteral("plc_transfer_dialog.png"));
    QVERIFY(clickAt(kDialogOk));
    // The bar while the blocks go, then the result.
    QTRY_VERIFY_WITH_TIMEOUT(controller.request(QStringLiteral("blocks")).count(QLatin1Char(':')) >= 1, WaitMs);
    saveGrab(grabDisplay(), QStringLiteral("plc_transfer_progress.png"));
    QTRY_COMPARE_WITH_TIMEOUT(controller.request(QStringLiteral("file project/PLCProgram.down")),
                              QStringLiteral("ok ") + QString::fromLatin1(program.toHex()), WaitMs);
    QTest::qWait(scaledMs(2000));
    saveGrab(grabDisplay(), QStringLiteral("plc_transfer_result.png"));
    const QImage result = grabDisplay();
    QVERIFY(clickAt(kResultOk));
    // OK closes the result: the page as it was before, its buttons enabled again.
    QTRY_VERIFY_WITH_TIMEOUT(grabDisplay().copy(250, 170, 300, 140) != result.copy(250, 170, 300, 140), WaitMs);
    QTest::qWait(scaledMs(1000));
    const QImage after = grabDisplay();
    saveGrab(after, QStringLiteral("plc_transfer_after.png"));
    QCOMPARE(after.copy(QRect(172, 422, 148, 40)), page.copy(QRect(172, 422, 148, 40)));
    // Stopped for the download, the update run, started again: running.
    QCOMPARE(controller.request(QStringLiteral("state")), QStringLiteral("ok 1 1 0"));
}

// Page 6 on a panel without a built-in controller: "Upload" with the BX300
// type, address and name typed, the older file overwritten after Yes.
void tst_SupervisorPlcTransfer::userFileFromBx300()
{
    PanelRootDir root;
    PanelInstall install(root);
    QVERIFY(installSupervisedPanel(root, install));
    QVERIFY(root.makeDir(QStringLiteral("/dev/input")));
    PeerProcess controller(QStringLiteral("/usr/bin/python3"), { QStringLiteral(PANEL_BX300_DOUBLE), QStringLiteral("0") });
    QVERIFY2(controller.start(), qPrintable(controller.errorString()));
    qputenv("PANEL_BX300_FILE_PORT", controller.readyLine().section(QLatin1Char(' '), 1, 1).toLatin1());
    const QByteArray stored = pattern(2000);
    QCOMPARE(controller.request(QStringLiteral("put u.dat ") + QString::fromLatin1(stored.toHex())), QStringLiteral("ok"));
    QString error;
    QVERIFY2(buildDemoProject(QStringLiteral(PANEL_DEMO_DESCRIPTION), install.projectFolder(), freePort(), &error),
             qPrintable(error));
    QVERIFY(install.useTestPanelSettings());
    {
        QSettings ini(QDir(install.projectFolder()).filePath(QStringLiteral("runtime.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("password/local"), QStringLiteral("1"));
    }
    const quint16 serverPort = freePort();
    TestSupervisor running(install, serverPort, 0);
    QVERIFY(running.started());
    m_logFile = root.filePath(QStringLiteral("/logs/PanelAutoStart/PanelAutoStart.txt"));
    // The supervisor takes the disks there at start-up as already known: the
    // disk goes in only once it runs the runtime, long after that first look.
    const ClientRemoteCall client(serverPort, 1000);
    QTRY_VERIFY2_WITH_TIMEOUT(childPid(running.process.processId(), "PanelRuntime") != 0 && client.checkRuntimeStatus(),
                              qPrintable(readText(m_logFile)), StartWaitMs);
    QTest::qWait(scaledMs(2000));

    RemovableDisk disk(root);
    const qint64 from = QFileInfo(m_logFile).size();
    QVERIFY(disk.insert());
    {
        QFile file(disk.filePath(QStringLiteral("u.dat")));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("older") == 5);
    }
    QVERIFY2(waitForLog(from, QStringLiteral("one came")), qPrintable(readText(m_logFile).mid(int(from))));
    QTest::qWait(scaledMs(1500));
    QProcess search;
    search.start(QStringLiteral("xdotool"), { "search", "--onlyvisible", "--name", "^PanelAutoStart$" });
    QVERIFY(search.waitForFinished(WaitMs));
    const QString window = QString::fromLatin1(search.readAllStandardOutput()).split('\n').value(0).trimmed();
    QVERIFY2(!window.isEmpty(), "the supervisor's window");
    QVERIFY(xdotool({ "windowfocus", "--sync", window }));
    QVERIFY(xdotool({ "type", "--delay", "80", "1" }));
    QVERIFY(xdotool({ "key", "Return" }));
    QVERIFY2(waitForLog(from, QStringLiteral("settings panel: page 6")), qPrintable(readText(m_logFile).mid(int(from))));
    QTest::qWait(scaledMs(1000));
    QVERIFY(clickAt(kDiskSelector));
    QTest::qWait(scaledMs(800));
    QVERIFY(xdotool({ "key", "Down", "Return" }));
    QTest::qWait(scaledMs(1500));
    QVERIFY(clickAt(kTreeFirstRow));
    QTest::qWait(scaledMs(800));
    QVERIFY(clickAt(kUpload));
    QTest::qWait(scaledMs(1500));
    // Each field brings the panel's keypad; Return on it takes the text.
    QVERIFY(clickAt(kUploadIp));
    QTest::qWait(scaledMs(800));
    QVERIFY(xdotool({ "type", "--delay", "60", "127.0.0.1" }));
    QVERIFY(xdotool({ "key", "Return" }));
    QTest::qWait(scaledMs(800));
    saveGrab(grabDisplay(), QStringLiteral("bx300_upload_ip.png"));
    QVERIFY(clickAt(kUploadName));
    QTest::qWait(scaledMs(800));
    QVERIFY(xdotool({ "type", "--delay", "60", "u.dat" }));
    QTest::qWait(scaledMs(800));
    saveGrab(grabDisplay(), QStringLiteral("bx300_upload_name.png"));
    QVERIFY(xdotool({ "key", "Return" }));
    QTest::qWait(scaledMs(800));
    saveGrab(grabDisplay(), QStringLiteral("bx300_upload_dialog.png"));
    QVERIFY(clickAt(kUploadOk));
    QTest::qWait(scaledMs(1500));
    saveGrab(grabDisplay(), QStringLiteral("bx300_overwrite.png"));
    QVERIFY(clickAt(kOverwriteYes));
    QTRY_COMPARE_WITH_TIMEOUT(readAll(disk.filePath(QStringLiteral("u.dat"))), stored, WaitMs);
    QTest::qWait(scaledMs(1500));
    saveGrab(grabDisplay(), QStringLiteral("bx300_upload_result.png"));
    QVERIFY(clickAt(kBoxOk));
    QTest::qWait(scaledMs(1000));
    saveGrab(grabDisplay(), QStringLiteral("bx300_upload_after.png"));
    QCOMPARE(controller.request(QStringLiteral("reads")), QStringLiteral("ok 0-599 600-1199 1200-1799 1800-1999"));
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
    tst_SupervisorPlcTransfer test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SupervisorPlcTransfer.moc"
