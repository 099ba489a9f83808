#include "FreePort.h"
#include "OwnXvfb.h"
#include "PeerProcess.h"
#include "RemovableDisk.h"
#include "SupervisedDemo.h"
#include "TestTimeScale.h"
#include "UtilsHelper.h"
#include "XdoDisplay.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QtTest>

#include <cstdio>

namespace {

const int WaitMs = scaledMs(20000);
// Page 6's places on the 800 x 480 panel (landscape arrangement).
const QPoint kDiskSelector(255, 89);
const QPoint kUpload(704, 332);
// The upload dialog's address and name fields, its OK.
const QPoint kUploadIp(480, 193);
const QPoint kUploadName(480, 240);
const QPoint kUploadOk(453, 287);
// Page 6's controller link: the port selector, the IP field in the interface
// selector's cell once "G3MEthernet" is chosen, and "PLC Pro.".
const QPoint kPortSelector(248, 252);
const QRect kInterfaceCell(330, 238, 140, 28);
const QPoint kPlcIp(400, 252);
const QPoint kPagePlcProgram(249, 332);
// A part of the disk row the IP field's keypad covers.
const QRect kUnderKeypad(335, 60, 160, 50);
// The middle of the panel, where the boxes show.
const QRect kBoxBand(250, 200, 300, 100);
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

// The user program the maker writes for --program-size: the bytes the
// controller keeps.
QByteArray makerProgram(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + 3) & 0xFF);
    return bytes;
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
    void userFileFromBx300AndProgramOverEthernet();

private:
    bool waitForLog(qint64 from, const QString &text, int ms = 0);
    // Waits until the display's `area` no longer looks as in `before`.
    static bool waitForChange(const QImage &before, const QRect &area);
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

bool tst_SupervisorPlcTransfer::waitForChange(const QImage &before, const QRect &area)
{
    const QImage was = before.copy(area);
    return QTest::qWaitFor([&] { return grabDisplay().copy(area) != was; }, WaitMs);
}

void tst_SupervisorPlcTransfer::programToTheBuiltInController()
{
    SupervisedDemo demo;
    DeviceIdentify identity;
    identity.deviceType = 108;
    QVERIFY(UtilsHelper::setDeviceIdentify(identity));
    PeerProcess controller(QStringLiteral("/usr/bin/python3"), { QStringLiteral(PANEL_PLC_DOUBLE), QStringLiteral("0") });
    QVERIFY2(controller.start(), qPrintable(controller.errorString()));
    qputenv("PANEL_PLC_TRANSFER_PORT", controller.readyLine().section(QLatin1Char(' '), 1, 1).toLatin1());
    QString error;
    QVERIFY2(demo.prepare(QStringLiteral(PANEL_DEMO_DESCRIPTION), &error, freePort()), qPrintable(error));
    QVERIFY(demo.root.makeDir(QStringLiteral("/dev/input")));
    // The supervisor takes the disks there at start-up as already known: the
    // disk goes in only once it runs the runtime, long after that first look.
    m_logFile = demo.logFile();
    QVERIFY2(demo.start(), qPrintable(demo.log()));
    QTest::qWait(scaledMs(2000));

    // The disk with the program goes in: the log-in page, then page 18.
    RemovableDisk disk(demo.root);
    const QByteArray program = pattern(3000);
    const qint64 from = QFileInfo(m_logFile).size();
    QVERIFY(disk.insert());
    {
        QFile file(disk.filePath(QStringLiteral("prog.down")));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(program) == program.size());
    }
    QVERIFY2(waitForLog(from, QStringLiteral("one came")), qPrintable(readText(m_logFile).mid(int(from))));
    QVERIFY2(SupervisedDemo::logIn(), "no log-in page, or the password was not typed");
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
// type, address and name typed, the older file overwritten after Yes; then
// "PLC Pro." on "G3MEthernet" with the address typed into the IP field sends
// the disk's program to the G3M controller double.
void tst_SupervisorPlcTransfer::userFileFromBx300AndProgramOverEthernet()
{
    SupervisedDemo demo;
    PeerProcess controller(QStringLiteral("/usr/bin/python3"), { QStringLiteral(PANEL_BX300_DOUBLE), QStringLiteral("0") });
    QVERIFY2(controller.start(), qPrintable(controller.errorString()));
    qputenv("PANEL_BX300_FILE_PORT", controller.readyLine().section(QLatin1Char(' '), 1, 1).toLatin1());
    PeerProcess g3m(QStringLiteral("/usr/bin/python3"), { QStringLiteral(PANEL_PLC_DOUBLE), QStringLiteral("0") });
    QVERIFY2(g3m.start(), qPrintable(g3m.errorString()));
    qputenv("PANEL_PLC_TRANSFER_PORT", g3m.readyLine().section(QLatin1Char(' '), 1, 1).toLatin1());
    QCOMPARE(g3m.request(QStringLiteral("run 0")), QStringLiteral("ok"));
    const QByteArray stored = pattern(2000);
    QCOMPARE(controller.request(QStringLiteral("put u.dat ") + QString::fromLatin1(stored.toHex())), QStringLiteral("ok"));
    QString error;
    QVERIFY2(demo.prepare(QStringLiteral(PANEL_DEMO_DESCRIPTION), &error, freePort()), qPrintable(error));
    QVERIFY(demo.root.makeDir(QStringLiteral("/dev/input")));
    // The supervisor takes the disks there at start-up as already known: the
    // disk goes in only once it runs the runtime, long after that first look.
    m_logFile = demo.logFile();
    QVERIFY2(demo.start(), qPrintable(demo.log()));
    QTest::qWait(scaledMs(2000));

    RemovableDisk disk(demo.root);
    const qint64 from = QFileInfo(m_logFile).size();
    QVERIFY(disk.insert());
    {
        QFile file(disk.filePath(QStringLiteral("u.dat")));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("older") == 5);
    }
    // The program sorts first: the tree's first row.
    QCOMPARE(QProcess::execute(QStringLiteral("/usr/bin/python3"),
                               { QStringLiteral(PANEL_PROGRAM_MAKER), disk.filePath(QStringLiteral("prog.down")),
                                 QStringLiteral("--program-size"), QStringLiteral("1000"), QStringLiteral("--every-table"),
                                 QStringLiteral("--upload-password="), QStringLiteral("--scramble") }),
             0);
    QVERIFY2(waitForLog(from, QStringLiteral("one came")), qPrintable(readText(m_logFile).mid(int(from))));
    QVERIFY2(SupervisedDemo::logIn(), "no log-in page, or the password was not typed");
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
    const QImage page = grabDisplay();
    saveGrab(page, QStringLiteral("bx300_upload_after.png"));
    QCOMPARE(controller.request(QStringLiteral("reads")), QStringLiteral("ok 0-599 600-1199 1200-1799 1800-1999"));

    // "G3MEthernet" from the port list: the IP field takes the interface
    // selector's place; the address typed on the panel's keypad.
    QVERIFY(clickAt(kPortSelector));
    QVERIFY(waitForChange(page, QRect(176, 262, 150, 60)));
    QVERIFY(xdotool({ "key", "Down", "Down", "Down", "Return" }));
    QVERIFY(waitForChange(page, kInterfaceCell));
    const QImage ethernet = grabDisplay();
    QVERIFY(clickAt(kPlcIp));
    QVERIFY(waitForChange(ethernet, kBoxBand));
    QVERIFY(xdotool({ "type", "--delay", "40", "127.0.0.1" }));
    QVERIFY(xdotool({ "key", "Return" }));
    // The keypad gone: the disk row, which it covered, shows again.
    QVERIFY(QTest::qWaitFor([&] { return grabDisplay().copy(kUnderKeypad) == page.copy(kUnderKeypad); }, WaitMs));
    const QImage typed = grabDisplay();
    saveGrab(typed, QStringLiteral("g3m_address.png"));
    QVERIFY(typed.copy(kInterfaceCell) != ethernet.copy(kInterfaceCell));

    // "PLC Pro.": the program goes, the notice says so.
    QVERIFY(clickAt(kPagePlcProgram));
    const QString expected = QStringLiteral("ok ") + QString::fromLatin1(makerProgram(1000).toHex());
    QTRY_COMPARE_WITH_TIMEOUT(g3m.request(QStringLiteral("g3m program")), expected, WaitMs);
    QVERIFY(waitForChange(typed, kBoxBand));
    QTest::qWait(scaledMs(500));
    const QImage done = grabDisplay();
    saveGrab(done, QStringLiteral("g3m_download_result.png"));
    QVERIFY(clickAt(kBoxOk));
    QVERIFY(waitForChange(done, kBoxBand));
    saveGrab(grabDisplay(), QStringLiteral("g3m_download_after.png"));
    QVERIFY2(!readText(m_logFile).contains(QLatin1String("PlcHandler err")), qPrintable(readText(m_logFile).right(2000)));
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
