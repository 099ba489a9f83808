/*
 * Tests the helpers for board paths, removable disks, input devices, commands, clock, network
 * settings, device identity, version tags and file syncing. A PanelRootDir puts board paths such
 * as /etc under a temporary folder, so a test can write the board files a helper reads and look at
 * those it leaves. Where commands matter, a RecordingCommandRunner is installed with
 * CommandRunner::setInstance(), and a null passed later puts the usual one back before the
 * recorder goes out of scope. Mount marks, clock offset, meta information and TZ belong to the
 * whole process, so one test's leftovers can reach the next.
 */
#include "CommandRunner.h"
#include "DeviceModelTable.h"
#include "HMIMetaInfo.h"
#include "PanelRootDir.h"
#include "ProcessCommandRunner.h"
#include "RecordingCommandRunner.h"
#include "ShortVersionInfo.h"
#include "StreamVersion.h"
#include "FileSync.h"
#include "UtilsHelper.h"

#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstring>

class tst_UtilsHelper : public QObject
{
    Q_OBJECT

private slots:
    void boardPathWithRoot_data();
    void boardPathWithRoot();
    void boardPathWithoutRoot();
    void functionPaths();
    void mountTableOfTheBoardRoot();
    void usbInputDevices();
    void boardCommandsAreRecordedOnHost();
    void commandArgumentsAreNotShellText();
    void commandTimesOut();
    void commandOutputAppendedToFile();
    void fakeRunnerSeesClockAndMount();
    void failedCommandIsReported();
    void sleepIntervalsStayBounded();
    void testClockOffsetMovesThePanelClock();
    void dnsFromResolvConf();
    void shareMemoryLifecycle();
    void versions();
    void metaInfoResets();
    void streamVersionIsQt48();
    void staticAddressThroughCommands_data();
    void staticAddressThroughCommands();
    void runtimeIniRepair_data();
    void runtimeIniRepair();
    void installFromProject_data();
    void installFromProject();
    void timeZoneNames_data();
    void timeZoneNames();
    void deviceFeatures_data();
    void deviceFeatures();
    void deviceIdentifyRecord();
    void deviceIdentifyStore_data();
    void deviceIdentifyStore();
    void programVersion_data();
    void programVersion();
    void syncFile_data();
    void syncFile();
};

void tst_UtilsHelper::boardPathWithRoot_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected"); // "@" stands for the root

    // The path is cleaned before the root goes in front: /mnt//udisk/ loses its doubled and its
    // last slash, and surplus .. steps end at the board's own /, so /etc/../../../passwd becomes
    // /passwd inside the root. Relative paths and those already under the root come back
    // unchanged.
    QTest::newRow("etc") << "/etc/net.conf" << "@/etc/net.conf";
    QTest::newRow("device") << "/dev/ttyS1" << "@/dev/ttyS1";
    QTest::newRow("double slash") << "/mnt//udisk/" << "@/mnt/udisk";
    QTest::newRow("cannot climb out") << "/etc/../../../passwd" << "@/passwd";
    QTest::newRow("only dots") << "/.." << "@";
    QTest::newRow("relative stays") << "logs/a.txt" << "logs/a.txt";
    QTest::newRow("already resolved") << "@/logs/x" << "@/logs/x";
}

void tst_UtilsHelper::boardPathWithRoot()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    PanelRootDir root;
    QVERIFY(root.isValid());
    const QString r = QDir::cleanPath(root.path());
    // The root exists only now, after the table was built, so the @ is filled in here.
    path.replace(QLatin1Char('@'), r);
    expected.replace(QLatin1Char('@'), r);
    QCOMPARE(UtilsHelper::boardPath(path), expected);
    // Applying it twice must change nothing more, so a helper may resolve a path its caller has
    // resolved already.
    QCOMPARE(UtilsHelper::boardPath(UtilsHelper::boardPath(path)), expected);
}

void tst_UtilsHelper::boardPathWithoutRoot()
{
    const QByteArray saved = qgetenv("PANEL_ROOT");
    qunsetenv("PANEL_ROOT");
    QCOMPARE(UtilsHelper::boardPath(QStringLiteral("/etc/net.conf")), QStringLiteral("/etc/net.conf"));
    QCOMPARE(UtilsHelper::panelRoot(), QString());
    // A root of "/" counts as no root, so no prefix or second slash appears.
    qputenv("PANEL_ROOT", "/");
    QCOMPARE(UtilsHelper::boardPath(QStringLiteral("/dev/ttyS1")), QStringLiteral("/dev/ttyS1"));
    qputenv("PANEL_ROOT", saved);
}

void tst_UtilsHelper::functionPaths()
{
    PanelRootDir root;
    const QString r = QDir::cleanPath(root.path());
    // The mark, not a real mount, decides here: without it the log path is empty.
    UtilsHelper::setMountedUdiskStatus(false);
    QCOMPARE(UtilsHelper::HMIFunctionPath(HMIFunction_UDiskLog), QString());
    UtilsHelper::setMountedUdiskStatus(true);
    QCOMPARE(UtilsHelper::HMIFunctionPath(HMIFunction_UDiskLog), r + QStringLiteral("/mnt/udisk/UDiskLog.db"));
    QVERIFY(UtilsHelper::isUDisk(UtilsHelper::HMIFunctionPath(2)));
    QVERIFY(!UtilsHelper::isSDCard(UtilsHelper::HMIFunctionPath(2)));
    QVERIFY(UtilsHelper::HMIFunctionPath(7).startsWith(r + QLatin1Char('/')));
    QVERIFY(UtilsHelper::HMIFunctionPath(0).startsWith(r + QLatin1Char('/')));
    QCOMPARE(UtilsHelper::HMIFunctionPath(99), QString());

    QList<UtilsHelper::RemovableDev> devices;
    // Without its second argument the call lists what is marked as mounted, though nothing is
    // mounted under this root.
    QCOMPARE(UtilsHelper::getRemovableDevPath(devices), 1);
    QCOMPARE(devices.first().mountPath, r + QStringLiteral("/mnt/udisk"));
    QCOMPARE(devices.first().name, QStringLiteral("USB"));
    UtilsHelper::setMountedSdCardStatus(true);
    // The list still holds the USB entry of the call before; the SD card standing first shows that
    // new answers are not simply put behind old ones.
    QCOMPARE(UtilsHelper::getRemovableDevPath(devices), 2);
    QCOMPARE(devices.first().type, int(HMIFunction_SdCardLog));
    QCOMPARE(devices.first().name, QStringLiteral("SD Card"));
    QCOMPARE(UtilsHelper::removableDevName(HMIFunction_LocalLog), QString());
    UtilsHelper::setMountedSdCardStatus(false);
    UtilsHelper::setMountedUdiskStatus(false);
}

namespace {

bool writeBoardFile(const PanelRootDir &root, const QString &boardPath, const QByteArray &content)
{
    // The folder comes first, as QFile makes none. The file closes on return, so its bytes are
    // written out when the helper reads them.
    QFile file(root.filePath(boardPath));
    return QDir().mkpath(QFileInfo(file).absolutePath()) && file.open(QIODevice::WriteOnly)
        && file.write(content) == content.size();
}

} // namespace

void tst_UtilsHelper::mountTableOfTheBoardRoot()
{
    PanelRootDir root;
    const QString r = QDir::cleanPath(root.path());
    UtilsHelper::setMountedUdiskStatus(false);
    UtilsHelper::setMountedSdCardStatus(false);
    QList<UtilsHelper::RemovableDev> devices;
    // Without a table of its own the root sees the kernel's, which mounts nothing there.
    QCOMPARE(UtilsHelper::getRemovableDevPath(devices, true), 0);
    QVERIFY(!UtilsHelper::checkMountedUdisk());
    // A folder disk: the mount line (an octal-escaped blank in the device
    // name) and the folder.
    QVERIFY(root.makeDir(QStringLiteral("/mnt/udisk")));
    // The mount point is given with the root in front, because that is where the helper looks for
    // the disk; a plain /mnt/udisk would name a place outside the root.
    QVERIFY(writeBoardFile(root, QStringLiteral("/proc/mounts"),
                           "proc /proc proc rw 0 0\n/dev/my\\040disk " + QFile::encodeName(r)
                               + "/mnt/udisk vfat rw 0 0\n"));
    QVERIFY(UtilsHelper::checkMountedUdisk());
    QVERIFY(!UtilsHelper::checkMountedSdCard());
    QCOMPARE(UtilsHelper::getRemovableDevPath(devices, true), 1);
    QCOMPARE(devices.first().devPath, QStringLiteral("/dev/my disk"));
    QCOMPARE(devices.first().mountPath, r + QStringLiteral("/mnt/udisk"));
    QCOMPARE(devices.first().name, QStringLiteral("USB"));
    // A mark alone lists the SD card only for the runtime's kind of question.
    UtilsHelper::setMountedSdCardStatus(true);
    QCOMPARE(UtilsHelper::getRemovableDevPath(devices, true), 1);
    // No line here sets the USB mark by hand, yet the plain call counts that disk beside the SD
    // card.
    QCOMPARE(UtilsHelper::getRemovableDevPath(devices), 2);
    UtilsHelper::setMountedSdCardStatus(false);
}

void tst_UtilsHelper::usbInputDevices()
{
    PanelRootDir root;
    QList<UtilsHelper::RemovableDev> devices;
    // Without a device list the answer is 0, not an error.
    QCOMPARE(UtilsHelper::getUsbDevInfo(devices), 0);
    // A USB reader, a USB mouse, a built-in keyboard, a USB keyboard without
    // an event handler, then a second reader as the last block (no empty line).
    QVERIFY(writeBoardFile(root, QStringLiteral("/proc/bus/input/devices"),
                           "I: Bus=0003 Vendor=0c2e Product=0b61 Version=0110\n"
                           "N: Name=\"Honeywell Scanner\"\n"
                           "H: Handlers=sysrq kbd leds event3 \n"
                           "\n"
                           "I: Bus=0003 Vendor=046d Product=c077 Version=0111\n"
                           "N: Name=\"USB Optical Mouse\"\n"
                           "H: Handlers=mouse1 event4\n"
                           "\n"
                           "I: Bus=0011 Vendor=0001 Product=0001 Version=ab41\n"
                           "N: Name=\"AT Translated Set 2 keyboard\"\n"
                           "H: Handlers=sysrq kbd event0 leds\n"
                           "\n"
                           "I: Bus=0003 Vendor=1111 Product=2222 Version=0001\n"
                           "N: Name=\"Odd\"\n"
                           "H: Handlers=kbd eventx\n"
                           "\n"
                           "I: Bus=0003 Vendor=ffff Product=0035 Version=0100\n"
                           "N: Name=\"Card Reader\"\n"
                           "H: Handlers=kbd event12\n"));
    // A listed device needs bus 0003, a kbd handler and an event handler with a number: the mouse
    // lacks kbd, the built-in keyboard is on bus 0011, and eventx has no number. The paths come
    // back without the root in front, unlike the mount paths.
    QCOMPARE(UtilsHelper::getUsbDevInfo(devices), 2);
    QCOMPARE(devices.at(0).type, UtilsHelper::kUsbInputDevice);
    QCOMPARE(devices.at(0).name, QStringLiteral("Honeywell Scanner"));
    QCOMPARE(devices.at(0).devPath, QStringLiteral("/dev/input/event3"));
    QCOMPARE(devices.at(1).devPath, QStringLiteral("/dev/input/event12"));
}

void tst_UtilsHelper::boardCommandsAreRecordedOnHost()
{
#ifndef PANEL_HOST_BUILD
    // A build for the panel would carry the reboot out, so the test must not go on there.
    QSKIP("a panel build runs board commands");
#else
    ProcessCommandRunner runner;
    const CommandResult result = runner.run(QStringLiteral("/sbin/reboot"), { QStringLiteral("-f") });
    // A recorded command is not run but reports success, so callers go on as they would on the
    // panel. The full path of reboot and the bare name modprobe are both recorded.
    QVERIFY(result.recorded);
    QVERIFY(result.ok());
    QCOMPARE(runner.recorded(), QStringList { QStringLiteral("/sbin/reboot -f") });
    QVERIFY(runner.run(QStringLiteral("modprobe"), { QStringLiteral("x") }).recorded);
    QVERIFY(runner.run(QStringLiteral("ip"), { QStringLiteral("addr") }).recorded);
    QVERIFY(!ProcessCommandRunner::isBoardChanging(QStringLiteral("sync")));
#endif
}

void tst_UtilsHelper::commandArgumentsAreNotShellText()
{
    ProcessCommandRunner runner;
    PanelRootDir root;
    const QString victim = root.filePath(QStringLiteral("/victim"));
    QFile(victim).open(QIODevice::WriteOnly);
    // In a shell this text would delete the file and run id. Passed as one argument it must come
    // back from echo letter for letter, with the file still there.
    const QString hostile = QStringLiteral("a; rm -f ") + victim + QStringLiteral(" $(id)");
    const CommandResult result = runner.run(QStringLiteral("echo"), { hostile });
    QVERIFY(result.ok());
    QVERIFY(!result.recorded);
    QCOMPARE(result.output, (hostile + QLatin1Char('\n')).toUtf8());
    QVERIFY(QFile::exists(victim));
    // A non-zero exit code reaches the caller as it is, while a program that cannot be found shows
    // in started.
    QCOMPARE(runner.run(QStringLiteral("sh"), { QStringLiteral("-c"), QStringLiteral("exit 3") }).exitCode, 3);
    QVERIFY(!runner.run(QStringLiteral("/nonexistent/program"), {}).started);
}

void tst_UtilsHelper::commandTimesOut()
{
    ProcessCommandRunner runner;
    const CommandResult result = runner.run(QStringLiteral("sleep"), { QStringLiteral("10") }, 200);
    // The limit of 200 ms ends the wait long before sleep's ten seconds; the program counts as
    // started but not as ok.
    QVERIFY(result.started);
    QVERIFY(!result.ok());
}

// A printer's data stream goes to its node: appended, never through a shell.
void tst_UtilsHelper::commandOutputAppendedToFile()
{
    ProcessCommandRunner runner;
    PanelRootDir root;
    const QString node = root.filePath(QStringLiteral("/dev/lp0"));
    QVERIFY(root.makeDir(QStringLiteral("/dev")));
    // Two runs into one file: "ab" and then the second text give "abc > x; $(id)", so the second
    // run appends and its shell signs stay plain text. The result's own output is empty because
    // the bytes went to the file.
    QVERIFY(runner.runToFile(QStringLiteral("printf"), { QStringLiteral("ab") }, node).ok());
    const CommandResult second = runner.runToFile(QStringLiteral("printf"), { QStringLiteral("c > x; $(id)") }, node);
    QVERIFY(second.ok());
    QVERIFY(second.output.isEmpty());
    QFile written(node);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), QByteArray("abc > x; $(id)"));
    // Sending the output to a file must not hide the exit code; this run prints nothing, so the
    // node keeps its content.
    QCOMPARE(runner.runToFile(QStringLiteral("sh"), { QStringLiteral("-c"), QStringLiteral("exit 2") }, node).exitCode, 2);
    // A target that cannot be opened: the program never starts.
    const CommandResult refused = runner.runToFile(QStringLiteral("printf"), { QStringLiteral("x") },
                                                   root.filePath(QStringLiteral("/missing/lp0")));
    QVERIFY(!refused.started);

    RecordingCommandRunner fake;
    // The recorder writes its prepared output to the node as well, so a test can follow the data
    // without the printer program. The file opened earlier is read again from its start to see it.
    fake.setResult(0, "stream");
    QVERIFY(fake.runToFile(QStringLiteral("foo2zjs"), { QStringLiteral("-z1") }, node).ok());
    QCOMPARE(fake.calls().first().outputFile, node);
    QCOMPARE(fake.commandLines(), QStringList { QStringLiteral("foo2zjs -z1") });
    QVERIFY(written.seek(0));
    QCOMPARE(written.readAll(), QByteArray("abc > x; $(id)stream"));
}

void tst_UtilsHelper::fakeRunnerSeesClockAndMount()
{
    PanelRootDir root;
    RecordingCommandRunner fake;
    // From here on the helpers' commands go to the recorder, which answers with success unless
    // told otherwise.
    CommandRunner::setInstance(&fake);
    QDateTime when(QDate(2024, 1, 2), QTime(3, 4, 5));
    QCOMPARE(UtilsHelper::SetDateTime(when), 0);
    UtilsHelper::setMountedUdiskStatus(true);
    QCOMPARE(UtilsHelper::umountDisk(HMIFunction_UDiskLog), 0);
    // A successful umount must also take the mounted mark away; failedCommandIsReported() checks
    // that a failed one keeps it.
    QCOMPARE(UtilsHelper::mountedUdiskStatus(), 0);
    CommandRunner::setInstance(nullptr);

    // The order counts: the system clock is set first, because hwclock -w copies it to the
    // hardware clock.
    QCOMPARE(fake.commandLines(),
             QStringList({ QStringLiteral("date -s 2024-01-02 03:04:05"), QStringLiteral("hwclock -w"),
                           QStringLiteral("umount ") + root.filePath(QStringLiteral("/mnt/udisk")) }));
    QCOMPARE(fake.calls().first().arguments.size(), 2); // the date stays one argument
    QVERIFY(CommandRunner::instance() != &fake);
}

void tst_UtilsHelper::failedCommandIsReported()
{
    RecordingCommandRunner fake;
    // Each command now ends with exit code 1; the two calls counted below are date and umount.
    fake.setResult(1);
    CommandRunner::setInstance(&fake);
    QDateTime when = QDateTime::currentDateTime();
    const int result = UtilsHelper::SetDateTime(when);
    UtilsHelper::setMountedSdCardStatus(true);
    const int umount = UtilsHelper::umountDisk(HMIFunction_SdCardLog);
    CommandRunner::setInstance(nullptr);
    QCOMPARE(result, -1);
    QCOMPARE(fake.calls().size(), 2); // no hwclock after a failed date
    QCOMPARE(umount, -1);
    QCOMPARE(UtilsHelper::mountedSdCardStatus(), 1);
    UtilsHelper::setMountedSdCardStatus(false);
    QDateTime invalid;
    QCOMPARE(UtilsHelper::SetDateTime(invalid), -1);
}

void tst_UtilsHelper::sleepIntervalsStayBounded()
{
    int interval = 0;
    // Each answer is fed back in, from 0 on. It must lie between 1 and 20 and never fall, and
    // fifty rounds leave time to run into the upper limit.
    for (int i = 0; i < 50; ++i) {
        const int next = UtilsHelper::getSleepTime(interval);
        QVERIFY(next >= 1);
        QVERIFY(next <= 20);
        QVERIFY(next >= interval || interval == 0);
        interval = next;
    }
}

void tst_UtilsHelper::testClockOffsetMovesThePanelClock()
{
    const qint64 day = 24LL * 3600 * 1000;
    // The offset is 25 hours, so both the date and the hour move. It goes back to 0 before the
    // checks, since it is shared and a failed check returns at once. The 5 s allowed below cover
    // the time between the two readings.
    UtilsHelper::setTestClockOffset(day + 3600 * 1000);
    const QDateTime moved = UtilsHelper::getCurrentDateTime();
    UtilsHelper::setTestClockOffset(0);
    const QDateTime now = QDateTime::currentDateTime();
    QVERIFY(qAbs(now.msecsTo(moved) - (day + 3600 * 1000)) < 5000);
    QCOMPARE(UtilsHelper::testClockOffset(), qint64(0));
    QVERIFY(qAbs(now.msecsTo(UtilsHelper::getCurrentDateTime())) < 5000);
}

void tst_UtilsHelper::dnsFromResolvConf()
{
    PanelRootDir root;
    QVERIFY(root.makeDir(QStringLiteral("/etc")));
    QFile conf(root.filePath(QStringLiteral("/etc/resolv.conf")));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    // The second address has 39 characters, more than the text field holds, and the comment line
    // has to be skipped.
    conf.write("# comment\nnameserver 10.0.0.1\nnameserver 2001:0db8:0000:0000:0000:ff00:0042:8329\n");
    conf.close();
    char dns1[UtilsHelper::kDnsTextSize + 4];
    char dns2[UtilsHelper::kDnsTextSize + 4];
    // The buffer is four bytes longer than the field and filled with x: the text must end with its
    // terminator inside the field, and the first byte behind it must still be x.
    std::memset(dns2, 'x', sizeof dns2);
    QCOMPARE(UtilsHelper::GetDNS(dns1, dns2), 0);
    QCOMPARE(QByteArray(dns1), QByteArray("10.0.0.1"));
    QCOMPARE(int(qstrlen(dns2)), UtilsHelper::kDnsTextSize - 1); // cut, never past the buffer
    QCOMPARE(dns2[UtilsHelper::kDnsTextSize], 'x');
}

void tst_UtilsHelper::shareMemoryLifecycle()
{
    PanelRootDir root; // the key comes from the root folder: private to this test
    const int id = UtilsHelper::create_sharememory(2);
    QVERIFY(id >= 0);
    // While the segment exists a second create is refused with -1 and get answers with its id;
    // after destroy, get finds none.
    QCOMPARE(UtilsHelper::create_sharememory(2), -1);
    QCOMPARE(UtilsHelper::get_sharememory(), id);
    UtilsHelper::destroy_sharememory(id);
    QVERIFY(UtilsHelper::get_sharememory() < 0);
}

void tst_UtilsHelper::versions()
{
    const ShortVersionInfo v0902 = ShortVersionInfo::make(0, 9, 0, 2);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(v0902.bytes), 8).toHex(), QByteArray("0502009000000000"));
    QVERIFY(ShortVersionInfo::make(0, 8, 8, 15) < v0902);
    QVERIFY(ShortVersionInfo::make(1, 0, 0, 0) >= v0902);
    QVERIFY(ShortVersionInfo::make(0, 9, 0, 3) >= v0902);
    // The flag decides whether the fourth number is written.
    QCOMPARE(UtilsHelper::newVersionToString(ShortVersionInfo::make(1, 4, 0, 76), true), QStringLiteral("1.4.0.76"));
    QCOMPARE(UtilsHelper::newVersionToString(ShortVersionInfo::make(1, 4, 0, 76), false), QStringLiteral("1.4.0"));
}

void tst_UtilsHelper::metaInfoResets()
{
    HMIMetaInfo::setDeviceType(114);
    HMIMetaInfo::setProjectPath(QStringLiteral("/home/velantra/default"));
    HMIMetaInfo::setPreReadType(2);
    QCOMPARE(HMIMetaInfo::deviceType(), 114);
    QCOMPARE(HMIMetaInfo::preReadType(), 2);
    // The values are static, so this also keeps them from later tests.
    HMIMetaInfo::setClean();
    QCOMPARE(HMIMetaInfo::deviceType(), 0);
    QCOMPARE(HMIMetaInfo::projectPath(), QString());
    QVERIFY(UtilsHelper::getTextCodec("GBK") != nullptr);
    QVERIFY(UtilsHelper::getTextCodec("no-such-codec") == nullptr);
}

void tst_UtilsHelper::streamVersionIsQt48()
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    setProjectStreamVersion(out);
    // A fixed stream version keeps the bytes the same whichever Qt writes them; 12 is the number
    // Qt 4.8 uses.
    QCOMPARE(out.version(), 12);
    out << QString(); // Qt 4.8 writes a null string as 0xFFFFFFFF too
    QCOMPARE(bytes.toHex(), QByteArray("ffffffff"));
}


void tst_UtilsHelper::staticAddressThroughCommands_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<bool>("secondPort");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("conf");

    QTest::newRow("port 1") << "10.0.0.5" << false << 0 << "/etc/net.conf";
    QTest::newRow("port 2") << "10.0.0.6" << true << 0 << "/etc/net1.conf";
    // 300 is past the 255 an octet can hold, and the next row has text behind a valid address;
    // both are refused as a whole.
    QTest::newRow("no address") << "300.1.1.1" << false << -1 << "";
    QTest::newRow("shell text refused") << "1.2.3.4;reboot" << false << -1 << "";
}

void tst_UtilsHelper::staticAddressThroughCommands()
{
    QFETCH(QString, ip);
    QFETCH(bool, secondPort);
    QFETCH(int, result);
    QFETCH(QString, conf);
    PanelRootDir root;
    RecordingCommandRunner fake;
    CommandRunner::setInstance(&fake);
    QCOMPARE(UtilsHelper::SetStaticIP(ip, "255.255.0.0", "10.0.0.1", secondPort), result);
    CommandRunner::setInstance(nullptr);
    // A refused address must leave the port alone: not one command may have been given to the
    // runner.
    if (result != 0) {
        QVERIFY(fake.commandLines().isEmpty());
        return;
    }
    const QString eth = secondPort ? "eth1" : "eth0";
    // The test asks for the presence of these two commands, so others may run around them. The
    // settings file is really written, under the root, even though the commands are just recorded.
    QVERIFY(fake.commandLines().contains(QStringLiteral("ifconfig %1 %2 netmask 255.255.0.0 up").arg(eth, ip)));
    QVERIFY(fake.commandLines().contains(QStringLiteral("route add default gw 10.0.0.1 %1").arg(eth)));
    QFile file(root.filePath(conf));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), ("BOOTPROTO=static\nIPADDR=" + ip + "\nNETMASK=255.255.0.0\nGATEWAY=10.0.0.1\n").toLatin1());
}

void tst_UtilsHelper::runtimeIniRepair_data()
{
    QTest::addColumn<QByteArray>("ini");      // "-": no file
    QTest::addColumn<QByteArray>("backup");   // "-": no file
    QTest::addColumn<bool>("usable");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("good file stays") << QByteArray("[General]\nA=1\n") << QByteArray("[General]\nB=2\n") << true
                                     << QByteArray("[General]\nA=1\n");
    QTest::newRow("missing, restored") << QByteArray("-") << QByteArray("[General]\nB=2\n") << true
                                       << QByteArray("[General]\nB=2\n");
    // An empty file gives way to a backup if there is one; without one it is kept and still
    // reported usable, whereas a missing file without a backup is not.
    QTest::newRow("empty, restored") << QByteArray("") << QByteArray("[General]\nB=2\n") << true
                                     << QByteArray("[General]\nB=2\n");
    QTest::newRow("empty without backup is kept") << QByteArray("") << QByteArray("-") << true << QByteArray("");
    QTest::newRow("missing without backup") << QByteArray("-") << QByteArray("-") << false << QByteArray("-");
}

void tst_UtilsHelper::runtimeIniRepair()
{
    QFETCH(QByteArray, ini);
    QFETCH(QByteArray, backup);
    QFETCH(bool, usable);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    // QVERIFY returns from the lambda, not from the test, so a file that cannot be opened is
    // reported and the test still goes on. A "-" leaves the file out.
    auto put = [&dir](const char *name, const QByteArray &bytes) {
        if (bytes == "-")
            return;
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    put("runtime.ini", ini);
    put("runtime.ini.bk", backup);
    QCOMPARE(UtilsHelper::checkAndRepairRuntimeIniFile(dir.path()), usable);
    QFile file(dir.filePath("runtime.ini"));
    // The dash for a file that is not there differs from empty content, so the table can tell the
    // two cases apart.
    QCOMPARE(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("-"), after);
}

void tst_UtilsHelper::installFromProject_data()
{
    QTest::addColumn<QByteArray>("project");   // "-": the project has none
    QTest::addColumn<QByteArray>("board");     // "-": the board has none
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("project's replaces board's") << QByteArray("[iot]\nid=2\n") << QByteArray("[iot]\nid=1\n") << true
                                              << QByteArray("[iot]\nid=2\n");
    QTest::newRow("project's, board has none") << QByteArray("[iot]\nid=2\n") << QByteArray("-") << true
                                             << QByteArray("[iot]\nid=2\n");
    // A project without the file must not take the board's away.
    QTest::newRow("project without one keeps board's") << QByteArray("-") << QByteArray("[iot]\nid=1\n") << false
                                                      << QByteArray("[iot]\nid=1\n");
    QTest::newRow("neither") << QByteArray("-") << QByteArray("-") << false << QByteArray("-");
}

void tst_UtilsHelper::installFromProject()
{
    QFETCH(QByteArray, project);
    QFETCH(QByteArray, board);
    QFETCH(bool, replaced);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("default/iot.ini"));
    const QString target = dir.filePath(QStringLiteral("etc/iot.ini"));
    // A "-" skips the mkpath too, so in the row where the board has none the etc folder is missing
    // and installFromProject() has to make it.
    for (const auto &file : { qMakePair(source, project), qMakePair(target, board) }) {
        if (file.second == "-")
            continue;
        QVERIFY(QDir().mkpath(QFileInfo(file.first).absolutePath()));
        QFile out(file.first);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file.second);
    }
    QCOMPARE(UtilsHelper::installFromProject(source, target), replaced);
    QFile file(target);
    QCOMPARE(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("-"), after);
}

// main() needs just the class declared above; the remaining test bodies and the moc output may
// follow it in this file.
QTEST_GUILESS_MAIN(tst_UtilsHelper)

void tst_UtilsHelper::timeZoneNames_data()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<int>("eastSeconds");
    QTest::addColumn<QByteArray>("posix");

    QTest::newRow("UTC") << "UTC" << true << 0 << QByteArray("UTC0");
    // POSIX counts offsets westward, so UTC+8 turns into -8, with the readable sign kept in the
    // bracketed name. Minutes other than zero join the name: 5:45 east gives the name +0545, the
    // offset -5:45 and 5 * 3600 + 45 * 60 = 20700 seconds.
    QTest::newRow("east") << "UTC+8" << true << 8 * 3600 << QByteArray("<+08>-8");
    QTest::newRow("east as the page writes it") << "UTC+08:00" << true << 8 * 3600 << QByteArray("<+08>-8:00");
    QTest::newRow("east with minutes") << "UTC+05:45" << true << (5 * 3600 + 45 * 60) << QByteArray("<+0545>-5:45");
    QTest::newRow("west with minutes") << "UTC-3:30" << true << -(3 * 3600 + 30 * 60) << QByteArray("<-0330>3:30");
    QTest::newRow("two-digit hours") << "UTC+12" << true << 12 * 3600 << QByteArray("<+12>-12");
    QTest::newRow("bad minutes") << "UTC+5:75" << false << 0 << QByteArray();
    // The zone ends up between single quotes in a line of shell text, so a quote or a line break
    // in it could add commands there; such names are refused whole.
    QTest::newRow("quote breaks out") << "UTC'; reboot; '" << false << 0 << QByteArray();
    QTest::newRow("newline") << "UTC+1\nexport X=1" << false << 0 << QByteArray();
    QTest::newRow("other zone name") << "Europe/Berlin" << false << 0 << QByteArray();
    QTest::newRow("empty") << "" << false << 0 << QByteArray();
}

void tst_UtilsHelper::timeZoneNames()
{
    QFETCH(QString, zone);
    QFETCH(bool, taken);
    PanelRootDir root;
    // SetHMITimeZone() changes the time zone of the whole process, so the old TZ is kept. A null
    // array means it was not set, and the end of the test then unsets it again instead of leaving
    // an empty value.
    const QByteArray oldTz = qgetenv("TZ");
    QFETCH(QByteArray, posix);
    QCOMPARE(UtilsHelper::posixTimeZone(zone), posix);
    QCOMPARE(UtilsHelper::SetHMITimeZone(zone), taken ? 0 : -1);
    QFile file(root.filePath(QStringLiteral("/etc/timezone")));
    QCOMPARE(file.exists(), taken);
    if (taken) {
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file keeps the zone as it was given, not the text of posixTimeZone().
        QCOMPARE(file.readAll(), "export TZ='" + zone.toLatin1() + "'\n");
        // The panel's own clock keeps the zone's meaning: UTC+8 is 8 h ahead.
        QFETCH(int, eastSeconds);
        QCOMPARE(QDateTime::currentDateTime().offsetFromUtc(), eastSeconds);
    }
    if (oldTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
}

#include "tst_UtilsHelper.moc"

void tst_UtilsHelper::deviceFeatures_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QString>("features");

    // Letters: e Ethernet, w Wi-Fi, 4 IoT 4G, i IoT Wi-Fi, a A40i, o A40i IoT,
    // t T113, I IoT platform, g G5M, k KQ, h hot keys.
    QTest::newRow("serial-only 7-inch") << 1 << QSize(800, 480) << "";
    QTest::newRow("Ethernet 7-inch") << 2 << QSize(800, 480) << "e";
    QTest::newRow("4G without Ethernet") << 101 << QSize(800, 480) << "4";
    QTest::newRow("Wi-Fi IoT module") << 102 << QSize(800, 480) << "wi";
    QTest::newRow("4G 10-inch") << 105 << QSize(1024, 600) << "e4";
    QTest::newRow("G5M with 4G") << 107 << QSize(800, 480) << "e4g";
    QTest::newRow("G5M without module") << 108 << QSize(800, 480) << "eg";
    QTest::newRow("KQ with Wi-Fi") << 109 << QSize(1024, 600) << "ewk";
    QTest::newRow("KQ on A40i") << 115 << QSize(1024, 600) << "eka";
    QTest::newRow("two ports") << 114 << QSize(1024, 600) << "ea";
    QTest::newRow("A40i IoT") << 121 << QSize(1024, 600) << "eaoI";
    QTest::newRow("small with keys") << 4 << QSize(480, 272) << "h";
    QTest::newRow("15-inch") << 10 << QSize(1024, 768) << "e";
    QTest::newRow("T113 IoT") << 132 << QSize(800, 480) << "etI";
    QTest::newRow("type 5 picks Wi-Fi") << 5 << QSize(800, 480) << "w";
    // An unknown type has none of the features but still gets a screen size, 800 by 480.
    QTest::newRow("unknown type") << 77 << QSize(800, 480) << "";
}

void tst_UtilsHelper::deviceFeatures()
{
    QFETCH(int, type);
    QFETCH(QSize, screen);
    QFETCH(QString, features);
    QString has;
    const QList<QPair<QChar, bool>> tests {
        { 'e', HMIMetaInfo::hasEthernet(type) },       { 'w', HMIMetaInfo::supportWifi(type) },
        { '4', HMIMetaInfo::has_iot_4G(type) },        { 'i', HMIMetaInfo::has_iot_wifi(type) },
        { 'a', HMIMetaInfo::isA40iDeviceType(type) },  { 'o', HMIMetaInfo::isA40i_iot_DeviceType(type) },
        { 't', HMIMetaInfo::isT113DeviceType(type) },  { 'I', HMIMetaInfo::isIotDeviceType(type) },
        { 'g', HMIMetaInfo::has_G5M(type) },           { 'k', HMIMetaInfo::has_KQ(type) },
        { 'h', HMIMetaInfo::hasHotkey(type) },
    };
    // Each answer that is true adds its letter, so a feature too many fails the row just like a
    // missing one. Sorting both texts frees the table from any letter order: for "eka" both sides
    // become "aek".
    for (const auto &test : tests) {
        if (test.second)
            has += test.first;
    }
    std::sort(has.begin(), has.end());
    std::sort(features.begin(), features.end());
    QCOMPARE(has, features);
    // The combined questions must agree with the single ones: "eaoI" has an o and so counts as
    // having a module, while "etI" has none of 4, i and o and does not.
    QCOMPARE(HMIMetaInfo::has_G5M_KQ(type), features.contains('g') || features.contains('k'));
    QCOMPARE(HMIMetaInfo::hasIotModule(type), features.contains('4') || features.contains('i') || features.contains('o'));
    QCOMPARE(HMIMetaInfo::screenSize(type), screen);
}

void tst_UtilsHelper::deviceIdentifyRecord()
{
    // The identity page's 35 models in its order, each a known type.
    const QVector<const DeviceModel *> models = DeviceModelTable::identityModels();
    QCOMPARE(models.size(), 35);
    QCOMPARE(QByteArray(models.first()->name), QByteArray("KR5070T(800x480)"));
    QCOMPARE(models.at(22)->type, 10);
    QCOMPARE(QByteArray(models.last()->name), QByteArray("KR5150P(1024x768)"));

    DeviceIdentify written;
    written.deviceType = 121;
    written.serialNumber = QByteArray(30, 'S');            // longer than its field
    written.productionDate = "2024-05-06";
    written.iotSequence = QByteArray(16, 'Q');             // exactly its field
    written.iotKey = "key";
    written.boardSerial = "BSN1";
    const QByteArray bytes = written.toBytes();
    // The record is 160 bytes long, with the type in byte 7 and the checked texts starting at 8,
    // 32, 48, 80 and 144. Texts are filled up with zeros or cut to their field: 30 S become 24,
    // and 16 Q fill theirs with no room for a terminator.
    QCOMPARE(bytes.size(), 160);
    QCOMPARE(bytes.left(7), QByteArray(7, '\0'));
    QCOMPARE(quint8(bytes.at(7)), quint8(121));
    QCOMPARE(bytes.mid(8, 24), QByteArray(24, 'S'));
    QCOMPARE(bytes.mid(32, 16), QByteArray("2024-05-06").leftJustified(16, '\0'));
    QCOMPARE(bytes.mid(48, 16), QByteArray(16, 'Q'));
    QCOMPARE(bytes.mid(64, 16), QByteArray(16, '\0'));
    QCOMPARE(bytes.mid(80, 40), QByteArray("key").leftJustified(40, '\0'));
    QCOMPARE(bytes.mid(144, 16), QByteArray("BSN1").leftJustified(16, '\0'));

    DeviceIdentify read;
    QVERIFY(DeviceIdentify::fromBytes(bytes, &read));
    QCOMPARE(read.serialNumber, QByteArray(24, 'S'));
    QCOMPARE(read.iotSequence, QByteArray(16, 'Q'));       // stops at the field's end
    QCOMPARE(read.iotRandomCode, QByteArray());
    QCOMPARE(read.boardSerial, QByteArray("BSN1"));
    // Writing the record that was read gives the same bytes, so nothing more is lost after the
    // first cut.
    QCOMPARE(read.toBytes(), bytes);
    QVERIFY(!DeviceIdentify::fromBytes(bytes.left(159), &read));
}

void tst_UtilsHelper::deviceIdentifyStore_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("store");
    QTest::addColumn<bool>("fromBoard");
    QTest::addColumn<int>("readType");   // -1: nothing read

    const auto record = [](int type) {
        DeviceIdentify identity;
        identity.deviceType = quint8(type);
        return identity.toBytes();
    };
    QTest::newRow("nothing") << QByteArray() << QByteArray() << true << -1;
    QTest::newRow("file") << record(10) << QByteArray() << false << 10;
    // The file still serves when the board is asked but has no store. With a store, its record is
    // taken and also written to the file; when the board is not asked, the store goes unused even
    // if the file is missing.
    QTest::newRow("file, board asked") << record(10) << QByteArray() << true << 10;
    QTest::newRow("store renews the file") << QByteArray() << record(114) << true << 114;
    QTest::newRow("store not asked") << QByteArray() << record(114) << false << -1;
    // A record is taken only at its full 160 bytes; 100 and 161 are both refused.
    QTest::newRow("short file") << record(10).left(100) << QByteArray() << false << -1;
    QTest::newRow("long file") << record(10) + "x" << QByteArray() << false << -1;
}

void tst_UtilsHelper::deviceIdentifyStore()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, store);
    QFETCH(bool, fromBoard);
    QFETCH(int, readType);
    PanelRootDir root;
    // Empty bytes mean no file at all, so the HMI_NEWFS marker below needs a byte of content to be
    // made.
    const auto put = [&root](const QString &boardFile, const QByteArray &bytes) {
        if (bytes.isEmpty())
            return;
        root.makeDir(QFileInfo(boardFile).path());
        QFile out(root.filePath(boardFile));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    };
    put(QStringLiteral("/etc/device.identif"), file);
    put(QStringLiteral("/boot/device.identif"), store);

    DeviceIdentify identity;
    // Type 2 is there to be noticed: a failed read must leave the caller's value as it was.
    identity.deviceType = 2;
    QCOMPARE(UtilsHelper::getDeviceIdentify(identity, fromBoard), readType >= 0);
    QCOMPARE(int(identity.deviceType), readType >= 0 ? readType : 2);
    if (readType >= 0) {
        // Whatever was read is in the file now.
        DeviceIdentify again;
        QVERIFY(UtilsHelper::getDeviceIdentify(again, false));
        QCOMPARE(int(again.deviceType), readType);
    }

    identity.deviceType = 51;
    identity.iccid = "8986";
    // Removing the /etc file afterwards tells the two copies apart: the plain read now fails, but
    // asking the board brings the record back from the store.
    QVERIFY(UtilsHelper::setDeviceIdentify(identity));
    QFile::remove(root.filePath(QStringLiteral("/etc/device.identif")));
    DeviceIdentify back;
    QVERIFY(!UtilsHelper::getDeviceIdentify(back, false));
    QVERIFY(UtilsHelper::getDeviceIdentify(back, true));
    QCOMPARE(back.toBytes(), identity.toBytes());

    QVERIFY(!UtilsHelper::isNewRamFileSystem());
    put(QStringLiteral("/etc/HMI_NEWFS"), "1");
    QVERIFY(UtilsHelper::isNewRamFileSystem());
}

void tst_UtilsHelper::programVersion_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("version");   // empty: none read

    // The dash and what follows it are not part of the version expected back.
    const QByteArray tag("<hmi version data>1.4.0.76-5</hmi version data>");
    QTest::newRow("tag in a program") << QByteArray(5000, '\x7f') + tag + QByteArray(300, '\0') << "1.4.0.76";
    // The tag starts 20 bytes before the end of the first 1048576: its 18-character opening and
    // "1." fall before that border and the rest behind it, so a reader working in blocks of that
    // size must join them.
    QTest::newRow("tag across two blocks") << QByteArray((1 << 20) - 20, 'x') + tag << "1.4.0.76";
    QTest::newRow("without suffix") << QByteArray("<hmi version data>2.0.3.9</hmi version data>") << "2.0.3.9";
    // A tag around something that is no version must not end the search; the real one follows at
    // once.
    QTest::newRow("junk tag, then the real one")
        << QByteArray("<hmi version data>%s</hmi version data>") + tag << "1.4.0.76";
    QTest::newRow("no closing tag") << QByteArray("<hmi version data>1.4.0.76-5") << "";
    QTest::newRow("no tag") << QByteArray(4096, 'a') << "";
    QTest::newRow("empty file") << QByteArray() << "";
}

void tst_UtilsHelper::programVersion()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, version);
    QTemporaryDir dir;
    QFile program(dir.filePath(QStringLiteral("PanelRuntime")));
    QVERIFY(program.open(QIODevice::WriteOnly));
    program.write(content);
    program.close();

    LongVersionInfo read;
    read.extra = 9;
    QCOMPARE(UtilsHelper::getVersion(program.fileName(), &read), !version.isEmpty());
    if (!version.isEmpty())
        QCOMPARE(UtilsHelper::newVersionToString(read, true), version);
    QVERIFY(!UtilsHelper::getVersion(dir.filePath(QStringLiteral("missing")), &read));
}

void tst_UtilsHelper::syncFile_data()
{
    QTest::addColumn<QString>("name");   // in a fresh folder; "" for no path at all
    QTest::addColumn<bool>("present");
    QTest::addColumn<bool>("synced");

    QTest::newRow("settings file") << "runtime.ini" << true << true;
    QTest::newRow("missing file") << "runtime.ini" << false << false;
    QTest::newRow("missing folder") << "gone/runtime.ini" << false << false;
    QTest::newRow("no path") << "" << false << false;
}

// One file's flush, not the whole disk's; a path that is not there is an
// error, not a crash.
void tst_UtilsHelper::syncFile()
{
    QFETCH(QString, name);
    QFETCH(bool, present);
    QFETCH(bool, synced);
    QTemporaryDir dir;
    // For an empty name dir.filePath() would give the folder itself, so the row without a path
    // passes an empty string instead.
    const QString path = name.isEmpty() ? QString() : dir.filePath(name);
    if (present) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[ScreenSaver]\nSCRWaitTime=1\n");
    }
    // The count is compared across the call, so falling back to a sync of the whole disk fails the
    // test, even for paths that cannot be synced.
    const int wholeDisk = FileSync::wholeDiskSyncCount();
    QCOMPARE(FileSync::syncFile(path), synced);
    QCOMPARE(FileSync::wholeDiskSyncCount(), wholeDisk);
}
