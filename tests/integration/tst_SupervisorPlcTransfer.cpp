#include "FreePort.h"
#include "PeerProcess.h"
#include "RemovableDisk.h"
#include "SupervisedDemo.h"
#include "TestTimeScale.h"
#include "UtilsHelper.h"
#include "XdoDisplay.h"
#include "XvfbTestMain.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QtTest>

#include <memory>

namespace {

const int WaitMs = SupervisedDemo::waitMs();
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
    // A panel of type `deviceType` (0: as it comes) with the demo and the
    // controller double `peer` on the port it names in `portVariable`,
    // started; the double goes after the supervisor, which talks to it.
    static bool startPanel(SupervisedDemo &panel, int deviceType, std::unique_ptr<PeerProcess> &peer, const char *double_,
                           const char *portVariable);
    // A disk with `file` inserted, the log-in page answered, the settings panel on `page`.
    static bool logInWithDisk(SupervisedDemo &panel, RemovableDisk &disk, const QString &file, const QByteArray &bytes, int page);
};

void tst_SupervisorPlcTransfer::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
}

bool tst_SupervisorPlcTransfer::startPanel(SupervisedDemo &panel, int deviceType, std::unique_ptr<PeerProcess> &peer,
                                           const char *double_, const char *portVariable)
{
    if (!panel.root.makeDir(QStringLiteral("/dev/input")))
        return false;
    if (deviceType != 0) {
        DeviceIdentify identity;
        identity.deviceType = deviceType;
        if (!UtilsHelper::setDeviceIdentify(identity))
            return false;
    }
    peer = std::make_unique<PeerProcess>(QStringLiteral("/usr/bin/python3"), QStringList { QLatin1String(double_), QStringLiteral("0") });
    if (!peer->start()) {
        qWarning("%s", qPrintable(peer->errorString()));
        return false;
    }
    qputenv(portVariable, peer->readyLine().section(QLatin1Char(' '), 1, 1).toLatin1());
    QString error;
    if (!panel.prepare(QStringLiteral(PANEL_DEMO_DESCRIPTION), &error, freePort())) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    // The supervisor takes the disks there at start-up as already known: the
    // disk goes in only once it runs the runtime, long after that first look.
    if (!panel.start()) {
        qWarning("%s", qPrintable(panel.log()));
        return false;
    }
    QTest::qWait(scaledMs(2000));
    return true;
}

bool tst_SupervisorPlcTransfer::logInWithDisk(SupervisedDemo &panel, RemovableDisk &disk, const QString &file,
                                              const QByteArray &bytes, int page)
{
    const qint64 from = panel.logSize();
    if (!disk.insert())
        return false;
    QFile written(disk.filePath(file));
    if (!written.open(QIODevice::WriteOnly) || written.write(bytes) != bytes.size())
        return false;
    written.close();
    const bool shown = panel.waitForLog(from, QStringLiteral("one came")) && panel.logIn()
        && panel.waitForLog(from, QStringLiteral("settings panel: page %1").arg(page));
    if (!shown)
        qWarning("%s", qPrintable(panel.logSince(from)));
    return shown;
}

void tst_SupervisorPlcTransfer::programToTheBuiltInController()
{
    std::unique_ptr<PeerProcess> controller;
    SupervisedDemo panel;
    QVERIFY(startPanel(panel, 108, controller, PANEL_PLC_DOUBLE, "PANEL_PLC_TRANSFER_PORT"));

    // The disk with the program goes in: the log-in page, then page 18.
    RemovableDisk disk(panel.root);
    const QByteArray program = pattern(3000);
    QVERIFY(logInWithDisk(panel, disk, QStringLiteral("prog.down"), program, 18));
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
    QTRY_VERIFY_WITH_TIMEOUT(controller->request(QStringLiteral("blocks")).count(QLatin1Char(':')) >= 1, WaitMs);
    saveGrab(grabDisplay(), QStringLiteral("plc_transfer_progress.png"));
    QTRY_COMPARE_WITH_TIMEOUT(controller->request(QStringLiteral("file project/PLCProgram.down")),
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
    QCOMPARE(controller->request(QStringLiteral("state")), QStringLiteral("ok 1 1 0"));
}

// Page 6 on a panel without a built-in controller: "Upload" with the BX300
// type, address and name typed, the older file overwritten after Yes.
void tst_SupervisorPlcTransfer::userFileFromBx300()
{
    std::unique_ptr<PeerProcess> controller;
    SupervisedDemo panel;
    QVERIFY(startPanel(panel, 0, controller, PANEL_BX300_DOUBLE, "PANEL_BX300_FILE_PORT"));
    const QByteArray stored = pattern(2000);
    QCOMPARE(controller->request(QStringLiteral("put u.dat ") + QString::fromLatin1(stored.toHex())), QStringLiteral("ok"));

    RemovableDisk disk(panel.root);
    QVERIFY(logInWithDisk(panel, disk, QStringLiteral("u.dat"), "older", 6));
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
    QCOMPARE(controller->request(QStringLiteral("reads")), QStringLiteral("ok 0-599 600-1199 1200-1799 1800-1999"));
}

PANEL_XVFB_TEST_MAIN(tst_SupervisorPlcTransfer)

#include "tst_SupervisorPlcTransfer.moc"
