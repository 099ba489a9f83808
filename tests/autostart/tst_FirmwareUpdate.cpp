/*
 * Runs the firmware update against a panel file tree in a temporary root and checks what it
 * stages, refuses, patches and hands over. Python makers build the archives, signed with keys
 * generated once for the class, while init() builds a fresh root for every row. Hooks log each
 * stop, restart, question and exit in m_steps instead of acting, and a recording runner takes the
 * commands, so the order of steps can be compared afterwards. The last test starts a real script
 * to see which descriptors and session it gets.
 */
#include "DetachedStarter.h"
#include "FirmwareUpdate.h"
#include "HMIMetaInfo.h"
#include "PanelRootDir.h"
#include "PendingProjects.h"
#include "RecordingCommandRunner.h"
#include "UpdateServerState.h"
#include "UtilsHelper.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QtEndian>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

#include <memory>

namespace {

// True only if the script ended by itself within 30 seconds with exit code 0. Its output goes to
// the test's own, so a maker's error message shows in the log.
bool runPython(const char *script, const QStringList &arguments)
{
    QProcess maker;
    maker.setProcessChannelMode(QProcess::ForwardedChannels);
    maker.start(QStringLiteral("/usr/bin/python3"), QStringList{ QString::fromUtf8(script) } + arguments);
    return maker.waitForFinished(30000) && maker.exitStatus() == QProcess::NormalExit && maker.exitCode() == 0;
}

// A file that can't be opened reads as "<missing>", which keeps it apart from an empty one in
// comparisons.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Makes the parent folders first, and counts a short write as a failure.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Stamps the version for device type 2, the type init() sets for every row.
LongVersionInfo version(int major, int minor, int third, int build)
{
    LongVersionInfo v{ quint16(major), quint16(minor), quint16(third), quint16(build) };
    v.deviceStamp = LongVersionInfo::stampFor(2);
    return v;
}

// An update script of the firmware before 1.2.0.30, with the lines the patch
// finds its places by.
const char kOldScript[] =
    "#!/bin/sh\n"
    "LOG_FILE=/logs/update.log\n"
    "if [ -f $FIRMWARE_PATH/rootfs.tar.bz2 ] ; then\n"
    "    tar -xjf $FIRMWARE_PATH/rootfs.tar.bz2 -C /\n"
    "    echo \"`date` ####update success####\" >> $LOG_FILE\n"
    "    echo \"`date` reboot\" >> $LOG_FILE\n"
    "else\n"
    "    echo \"`date` ----update fail!!!!!!----\" >> $LOG_FILE\n"
    "fi\n";

} // namespace

class tst_FirmwareUpdate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void signedArchiveIsStagedAndHandedOver_data();
    void signedArchiveIsStagedAndHandedOver();
    void refusedArchiveStagesNothing_data();
    void refusedArchiveStagesNothing();
    void reductionPatchesTheOldScript_data();
    void reductionPatchesTheOldScript();
    void parkedProjectAppliesAtTheNextStart();
    void ramFileSystemSwapsOnlyAnAcceptedFirmware_data();
    void ramFileSystemSwapsOnlyAnAcceptedFirmware();
    void detachedScriptInheritsNothing();

private:
    QString tmp(const QString &name = QString()) const { return m_root->filePath(QStringLiteral("/tmp/") + name); }
    // A path in the running project's folder inside the temporary root; without a name it is the
    // folder itself.
    QString project(const QString &name = QString()) const
    {
        return m_root->filePath(QStringLiteral("/home/velantra/default/") + name);
    }
    bool makeFirmware(const QStringList &options, const QString &key = QStringLiteral("maker"));
    std::unique_ptr<FirmwareUpdate> makeUpdate(const LongVersionInfo &runtime = version(1, 4, 0, 76));

    // The keys last for the whole class because making them runs openssl four times; the root
    // below is replaced for every row.
    QTemporaryDir m_keys;
    std::unique_ptr<PanelRootDir> m_root;
    RecordingCommandRunner m_commands;
    QStringList m_steps;
    // -1 means that the exit hook was not called.
    int m_exitCode = -1;
    bool m_answer = true;
};

// Makes two ed25519 key pairs. init() installs the public half of "maker" alone, so an archive
// signed with "other" has a valid signature from the wrong key.
void tst_FirmwareUpdate::initTestCase()
{
    for (const QString &name : { QStringLiteral("maker"), QStringLiteral("other") }) {
        const QString pem = m_keys.filePath(name + QStringLiteral(".pem"));
        QCOMPARE(QProcess::execute(QStringLiteral("openssl"), { QStringLiteral("genpkey"), QStringLiteral("-algorithm"),
                                                               QStringLiteral("ed25519"), QStringLiteral("-out"), pem }), 0);
        QCOMPARE(QProcess::execute(QStringLiteral("openssl"), { QStringLiteral("pkey"), QStringLiteral("-in"), pem, QStringLiteral("-pubout"),
                                                               QStringLiteral("-out"), m_keys.filePath(name + QStringLiteral(".pub")) }), 0);
    }
}

// Gives each row a new root with a small running project, the public key and known process-wide
// settings, and empties the logs of the row before.
void tst_FirmwareUpdate::init()
{
    m_root = std::make_unique<PanelRootDir>();
    QVERIFY(m_root->makeDir(QStringLiteral("/tmp")));
    QVERIFY(m_root->makeDir(QStringLiteral("/logs")));
    QVERIFY(writeFile(project(QStringLiteral("runtime.db")), "old database"));
    QVERIFY(writeFile(project(QStringLiteral("runtime.ini")), "[General]\nStartScreen=1\n"));
    // A copy fails while its target folder is missing, so on the first failure /etc is made and
    // the copy is tried again.
    QVERIFY(QFile::copy(m_keys.filePath(QStringLiteral("maker.pub")), m_root->filePath(QStringLiteral("/etc/firmware.pub")))
            || (m_root->makeDir(QStringLiteral("/etc"))
                && QFile::copy(m_keys.filePath(QStringLiteral("maker.pub")), m_root->filePath(QStringLiteral("/etc/firmware.pub")))));
    UtilsHelper::setFreeSpaceForTest(1024 * 1024);
    HMIMetaInfo::setDeviceType(2);
    // The runner is a member of this object and is set by pointer, so cleanup() has to take it out
    // again.
    CommandRunner::setInstance(&m_commands);
    m_commands.clear();
    m_steps.clear();
    m_exitCode = -1;
    m_answer = true;
}

// Undoes the settings that live outside this object, so that a row can't influence the next, and
// drops the root last.
void tst_FirmwareUpdate::cleanup()
{
    CommandRunner::setInstance(nullptr);
    UtilsHelper::setFreeSpaceForTest(-1);
    UpdateServerState::setGzmod(0);
    m_root.reset();
}

// Writes the archive to the one path the tests pass to updateFirmware(). The options follow the
// fixed arguments, and the key names one of the pairs from initTestCase().
bool tst_FirmwareUpdate::makeFirmware(const QStringList &options, const QString &key)
{
    return runPython(PANEL_FIRMWARE_MAKER, QStringList{ tmp(QStringLiteral("firmware.zip")), QStringLiteral("--key"),
                                                        m_keys.filePath(key + QStringLiteral(".pem")) } + options);
}

// Builds an update whose hooks write to this object's m_steps. They capture this, so the update
// must not outlive the test object.
std::unique_ptr<FirmwareUpdate> tst_FirmwareUpdate::makeUpdate(const LongVersionInfo &runtime)
{
    auto update = std::make_unique<FirmwareUpdate>(QStringLiteral("/tmp/"), QStringLiteral("/home/velantra/default/"),
                                                   QStringLiteral("/home/velantra"));
    update->setRuntimeVersion(runtime);
    FirmwareUpdate::Hooks hooks;
    hooks.project.restartRuntime = [this] { m_steps << QStringLiteral("restart"); };
    // Every question gets m_answer, which init() sets to true, so a downgrade goes ahead once it
    // has asked.
    hooks.project.ask = [this](const QString &) {
        m_steps << QStringLiteral("asked");
        return m_answer;
    };
    hooks.stopRuntime = [this] { m_steps << QStringLiteral("runtime"); };
    hooks.stopWatchdog = [this] { m_steps << QStringLiteral("watchdog"); };
    hooks.stopLinks = [this] { m_steps << QStringLiteral("links"); };
    // Unlike a real exit this one returns, so updateFirmware() comes back and its result can be
    // checked after the exit step.
    hooks.exit = [this](int code) {
        m_steps << QStringLiteral("exit");
        m_exitCode = code;
    };
    update->setHooks(hooks);
    return update;
}

// The rows vary the device type and a marker file under /etc. Together these decide the staging
// folder, the logo chosen and the order in which the writers stop.
void tst_FirmwareUpdate::signedArchiveIsStagedAndHandedOver_data()
{
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<QString>("boardMarker");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("staging");
    QTest::addColumn<QSize>("logo");
    QTest::addColumn<QStringList>("stops");
    const QStringList tips{ QStringLiteral("--inner"), QStringLiteral("update_tips=Updating, keep the power on") };
    QTest::newRow("watchdog first") << 2 << QString() << (tips + QStringList{ QStringLiteral("--logo"), QStringLiteral("tiplogo.png=8x4") })
                                    << "/home/velantra.update" << QSize(8, 4) << QStringList{ QStringLiteral("watchdog"), QStringLiteral("runtime") };
    // Device type 113 turns the order round: the runtime stops before the watchdog. No logo is
    // packed, so the invalid QSize() asks for no tiplogo.hex.
    QTest::newRow("A40i runtime first") << 113 << QString() << tips << "/home/velantra.update" << QSize()
                                        << QStringList{ QStringLiteral("runtime"), QStringLiteral("watchdog") };
    // The board is told by the marker file alone, the device type stays 2. Both logos are in the
    // archive, so the row fails if the 800 x 480 one is taken.
    QTest::newRow("T113 shows the 1024 x 600 logo")
        << 2 << "/etc/HMI_T113"
        << (tips + QStringList{ QStringLiteral("--logo"), QStringLiteral("tiplogo_800_480.png=800x480"), QStringLiteral("--logo"),
                                QStringLiteral("tiplogo_1024_600.png=1024x600") })
        << "/home/velantra.update" << QSize(1024, 600) << QStringList{ QStringLiteral("watchdog"), QStringLiteral("runtime") };
    // This marker moves the staging folder to /temp and, as checked below, adds the argument
    // "newfs" to the script's call.
    QTest::newRow("new RAM file system") << 2 << "/etc/HMI_NEWFS" << (tips + QStringList{ QStringLiteral("--logo"), QStringLiteral("tiplogo.png=2x2") })
                                         << "/temp/velantra.update" << QSize(2, 2) << QStringList{ QStringLiteral("watchdog"), QStringLiteral("runtime") };
}

void tst_FirmwareUpdate::signedArchiveIsStagedAndHandedOver()
{
    QFETCH(int, deviceType);
    QFETCH(QString, boardMarker);
    QFETCH(QStringList, options);
    QFETCH(QString, staging);
    QFETCH(QSize, logo);
    QFETCH(QStringList, stops);
    // Replaces the type from init(), and has to come before the update is made and run.
    HMIMetaInfo::setDeviceType(deviceType);
    if (!boardMarker.isEmpty())
        QVERIFY(writeFile(m_root->filePath(boardMarker), ""));
    QVERIFY(makeFirmware(QStringList{ QStringLiteral("--version"), QStringLiteral("1.4.0.80") } + options));
    auto update = makeUpdate();
    QCOMPARE(update->updateFirmware(tmp(QStringLiteral("firmware.zip"))), 0);

    const QString staged = m_root->filePath(staging);
    QCOMPARE(update->stagingFolder(), staged);
    QCOMPARE(readAll(staged + QStringLiteral("/update.sh")), QByteArray("#!/bin/sh\necho update \"$@\"\n"));
    QVERIFY(QFileInfo(staged + QStringLiteral("/firmware")).size() > 0);
    // Neither the unpacked firmware nor the archive may stay behind in /tmp after a successful
    // staging.
    QVERIFY(!QFileInfo::exists(tmp(QStringLiteral("firmware"))));
    QVERIFY(!QFileInfo::exists(tmp(QStringLiteral("firmware.zip"))));
    if (options.contains(QStringLiteral("update_tips=Updating, keep the power on")))
        QCOMPARE(readAll(staged + QStringLiteral("/update_tips")), QByteArray("Updating, keep the power on"));
    // When there is no logo file this reads "<missing>", which the else branch expects.
    const QByteArray hex = readAll(staged + QStringLiteral("/tiplogo.hex"));
    if (logo.isValid()) {
        QCOMPARE(hex.left(4), QByteArray("VLOG"));
        // The header is 8 bytes: four letters, then width and height as 16-bit little-endian words
        // at offsets 4 and 6.
        QCOMPARE(int(qFromLittleEndian<quint16>(hex.constData() + 4)), logo.width());
        QCOMPARE(int(qFromLittleEndian<quint16>(hex.constData() + 6)), logo.height());
        // Two bytes a pixel follow the header: the 8 x 4 logo takes 8 + 2 * 8 * 4 = 72 bytes, the
        // 1024 x 600 one 1228808.
        QCOMPARE(hex.size(), 8 + 2 * logo.width() * logo.height());
        // The test pictures are pure red: 0xF800 in RGB565.
        QCOMPARE(qFromLittleEndian<quint16>(hex.constData() + 8), quint16(0xF800));
    } else {
        QCOMPARE(hex, QByteArray("<missing>"));
    }
    // The settings are backed up before the board is handed over.
    QCOMPARE(readAll(project(QStringLiteral("runtime.ini.bk"))), readAll(project(QStringLiteral("runtime.ini"))));

    // Writers stopped in the board's order, then the links, the script, the end.
    const QStringList expected = stops + QStringList{ QStringLiteral("links"), QStringLiteral("links"), QStringLiteral("exit") };
    // The whole list is compared, so an extra, missing or swapped step fails. The links hook is
    // expected twice before the exit.
    QCOMPARE(m_steps, expected);
    QCOMPARE(m_exitCode, 0);
    const auto calls = m_commands.calls();
    // The update script is the one command run, and it is started detached because the caller
    // exits right after it.
    QCOMPARE(calls.size(), 1);
    QVERIFY(calls.at(0).detached);
    QCOMPARE(calls.at(0).program, QStringLiteral("/bin/sh"));
    // The script's first argument is the installation folder inside the root; "newfs" follows only
    // when staging is under /temp.
    QStringList arguments{ staged + QStringLiteral("/update.sh"), m_root->filePath(QStringLiteral("/home/velantra")) };
    if (staging.startsWith(QLatin1String("/temp")))
        arguments << QStringLiteral("newfs");
    QCOMPARE(calls.at(0).arguments, arguments);
    QCOMPARE(UpdateServerState::gzmod(), 0);
}

// Each row spoils one thing in an otherwise good archive or its surroundings. Signature, manifest
// and kind of archive give 204, a missing script 400, and too little space 401.
void tst_FirmwareUpdate::refusedArchiveStagesNothing_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("key");
    QTest::addColumn<qint64>("freeKib");
    QTest::addColumn<int>("result");
    const QStringList whole{ QStringLiteral("--version"), QStringLiteral("1.4.0.80") };
    QTest::newRow("unsigned") << (whole + QStringList{ QStringLiteral("--unsigned") }) << "maker" << qint64(1 << 20) << 204;
    QTest::newRow("signed by another key") << whole << "other" << qint64(1 << 20) << 204;
    // The firmware entry is altered, so its content no longer agrees with the manifest although
    // the key is the right one.
    QTest::newRow("manifest mismatch") << (whole + QStringList{ QStringLiteral("--alter"), QStringLiteral("firmware") }) << "maker"
                                       << qint64(1 << 20) << 204;
    // The maker's own script is left out and a file named "a" goes in, so the inner archive isn't
    // empty, just without update.sh.
    QTest::newRow("no update.sh") << (whole + QStringList{ QStringLiteral("--no-script"), QStringLiteral("--inner"), QStringLiteral("a=b") })
                                  << "maker" << qint64(1 << 20) << 400;
    // A 2 MiB entry meets 0 KiB of free space; the other rows have 1 << 20 KiB, which is 1 GiB.
    QTest::newRow("no room") << (whole + QStringList{ QStringLiteral("--big"), QStringLiteral("big=2097152") }) << "maker" << qint64(0)
                             << 401;
    QTest::newRow("other kind of archive") << QStringList() << "maker" << qint64(1 << 20) << 204;
}

void tst_FirmwareUpdate::refusedArchiveStagesNothing()
{
    QFETCH(QStringList, options);
    QFETCH(QString, key);
    QFETCH(qint64, freeKib);
    QFETCH(int, result);
    UtilsHelper::setFreeSpaceForTest(freeKib);
    QVERIFY(makeFirmware(options, key));
    auto update = makeUpdate();
    QCOMPARE(update->updateFirmware(tmp(QStringLiteral("firmware.zip"))), result);
    // The staging folder itself may exist; what counts is that neither file of a handover is in
    // it.
    QVERIFY(!QFileInfo::exists(update->stagingFolder() + QStringLiteral("/update.sh")));
    QVERIFY(!QFileInfo::exists(update->stagingFolder() + QStringLiteral("/firmware")));
    QVERIFY(m_commands.calls().isEmpty());
    // The supervisor runs on and starts the runtime the download stopped.
    QCOMPARE(m_steps, QStringList(QStringLiteral("restart")));
    // Still the value from init(), so the exit hook was never reached and the caller keeps
    // running.
    QCOMPARE(m_exitCode, -1);
    QCOMPARE(readAll(project(QStringLiteral("runtime.db"))), QByteArray("old database"));
    QCOMPARE(UpdateServerState::gzmod(), 0);
}

void tst_FirmwareUpdate::reductionPatchesTheOldScript_data()
{
    QTest::addColumn<QString>("archiveVersion");
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("patched");
    QTest::newRow("to 1.2.0.20") << "1.2.0.20" << QString::fromLatin1(kOldScript) << true;
    QTest::newRow("to 1.2.0.40") << "1.2.0.40" << QString::fromLatin1(kOldScript) << false;
    // One of the lines that the patch looks for is taken out. The script must then stay as it was,
    // not be patched in part.
    QTest::newRow("anchor missing") << "1.2.0.20" << QString::fromLatin1(kOldScript).remove(QStringLiteral("    echo \"`date` reboot\" >> $LOG_FILE\n"))
                                    << false;
}

void tst_FirmwareUpdate::reductionPatchesTheOldScript()
{
    QFETCH(QString, archiveVersion);
    QFETCH(QString, script);
    QFETCH(bool, patched);
    // The maker's default script is left out so that the row's own text is the update.sh in the
    // archive.
    QVERIFY(makeFirmware({ QStringLiteral("--version"), archiveVersion, QStringLiteral("--no-script"), QStringLiteral("--inner"),
                           QStringLiteral("update.sh=") + script }));
    auto update = makeUpdate(version(1, 4, 0, 76));
    QCOMPARE(update->updateFirmware(tmp(QStringLiteral("firmware.zip"))), 0);
    // The archive is older than the runtime, so the operator is asked before anything is staged.
    QVERIFY(m_steps.contains(QStringLiteral("asked")));
    const QByteArray staged = readAll(update->stagingFolder() + QStringLiteral("/update.sh"));
    if (!patched) {
        // Compared byte for byte, so a patch that was begun and given up would show.
        QCOMPARE(staged, script.toUtf8());
        return;
    }
    // The checks below find the old lines by their text and look at fixed distances from them, so
    // they depend on the length of each inserted block.
    const QList<QByteArray> lines = staged.split('\n');
    // Packed before the installation, unpacked on failure, removed at the end.
    const int pack = lines.indexOf("if [ -f $FIRMWARE_PATH/rootfs.tar.bz2 ] ; then");
    // The line was at index 2 of the old script; six inserted lines move it to 8. A lost line
    // gives -1 and fails here before at() is used with a bad index.
    QVERIFY(pack > 6);
    QVERIFY(lines.at(pack - 6).startsWith("if [ -f /etc/HMI_IOT ]"));
    QCOMPARE(lines.at(pack - 1), QByteArray("tar -xf /home/rootfs_old.tar.gz -C / 2>> $LOG_FILE"));
    const int reboot = lines.indexOf("    echo \"`date` reboot\" >> $LOG_FILE");
    QCOMPARE(lines.at(reboot + 1), QByteArray("    rm /temp/rootfs_new.tar.gz"));
    // Six lines follow the failure message, at failed + 1 to failed + 6, so the old closing "fi"
    // must come at failed + 7.
    const int failed = lines.indexOf("    echo \"`date` ----update fail!!!!!!----\" >> $LOG_FILE");
    QCOMPARE(lines.at(failed + 2), QByteArray("        /qte/busybox tar -xf /temp/rootfs_new.tar.gz -C / 2>> $LOG_FILE"));
    QCOMPARE(lines.at(failed + 6), QByteArray("    rm /temp/rootfs_new.tar.gz"));
    QCOMPARE(lines.at(failed + 7), QByteArray("fi"));
    const int success = lines.indexOf("    echo \"`date` ####update success####\" >> $LOG_FILE");
    QCOMPARE(lines.at(success + 1), QByteArray("    rm /temp/rootfs_new.tar.gz"));
    // Counts the insertions as a whole: 9 old lines, 6 before the installation, 1 after success, 6
    // after failure and 1 after the reboot line make 23.
    QCOMPARE(staged.count('\n'), QByteArray(kOldScript).count('\n') + 6 + 1 + 6 + 1);
}

// Follows a project carried inside a firmware over two starts: the update parks it in /logs, and
// the next start applies it and removes the parked archive.
void tst_FirmwareUpdate::parkedProjectAppliesAtTheNextStart()
{
    const QString carried = m_root->filePath(QStringLiteral("/work/project.zip"));
    QDir().mkpath(QFileInfo(carried).absolutePath());
    QVERIFY(runPython(PANEL_ARCHIVE_MAKER, { carried, QStringLiteral("--file"), QStringLiteral("screen.dat=carried screen") }));
    QVERIFY(makeFirmware({ QStringLiteral("--version"), QStringLiteral("1.4.0.80"), QStringLiteral("--project"), carried }));
    auto update = makeUpdate();
    QCOMPARE(update->updateFirmware(tmp(QStringLiteral("firmware.zip"))), 0);
    // The archive is parked as it came, byte for byte, and not unpacked yet.
    QCOMPARE(readAll(m_root->filePath(QStringLiteral("/logs/newproject.zip"))), readAll(carried));
    // Until the next start the running project is untouched.
    QCOMPARE(readAll(project(QStringLiteral("runtime.db"))), QByteArray("old database"));
    // A separate object plays the next start, so nothing but the files on disk passes from the
    // update to it.
    ProjectUpdate next(QStringLiteral("/tmp/"), QStringLiteral("/home/velantra/default/"));
    next.setRuntimeVersion(version(1, 4, 0, 76));
    QCOMPARE(PendingProjects::applyPendingNetworkProject(next), 0);
    QCOMPARE(readAll(project(QStringLiteral("screen.dat"))), QByteArray("carried screen"));
    QVERIFY(!QFileInfo::exists(m_root->filePath(QStringLiteral("/logs/newproject.zip"))));
}

// The options are added to an archive that already carries a version and a project, so both
// refusals happen with a project on board.
void tst_FirmwareUpdate::ramFileSystemSwapsOnlyAnAcceptedFirmware_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<qint64>("freeKib");
    QTest::addColumn<int>("result");
    QTest::newRow("accepted") << QStringList() << qint64(1 << 20) << 0;
    QTest::newRow("no room") << QStringList{ QStringLiteral("--big"), QStringLiteral("big=2097152") } << qint64(0) << 401;
    QTest::newRow("no update.sh") << QStringList{ QStringLiteral("--no-script"), QStringLiteral("--inner"), QStringLiteral("a=b") }
                                  << qint64(1 << 20) << 400;
}

// On the RAM file system the project a firmware carries waits beside the
// running one: a refused firmware leaves every file of the running project
// as it was, an accepted one puts the carried project in its place whole.
void tst_FirmwareUpdate::ramFileSystemSwapsOnlyAnAcceptedFirmware()
{
    QFETCH(QStringList, options);
    QFETCH(qint64, freeKib);
    QFETCH(int, result);
    QVERIFY(writeFile(m_root->filePath(QStringLiteral("/etc/HMI_NEWFS")), ""));
    // A file in a subfolder shows whether the swap treats the whole tree: it must survive a
    // refusal and be gone after an accepted update.
    QVERIFY(writeFile(project(QStringLiteral("images/pump.png")), "pump picture"));
    const QString carried = m_root->filePath(QStringLiteral("/work/project.zip"));
    QDir().mkpath(QFileInfo(carried).absolutePath());
    QVERIFY(runPython(PANEL_ARCHIVE_MAKER, { carried, QStringLiteral("--file"), QStringLiteral("screen.dat=carried screen") }));
    QVERIFY(makeFirmware(QStringList{ QStringLiteral("--version"), QStringLiteral("1.4.0.80"), QStringLiteral("--project"), carried }
                         + options));
    const QString folder = m_root->filePath(QStringLiteral("/home/velantra/default"));
    // Takes a snapshot of the project as relative path to content, hidden files and subfolders
    // included, so two states compare in one step.
    auto files = [&folder] {
        QMap<QString, QByteArray> all;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            all.insert(QDir(folder).relativeFilePath(path), readAll(path));
        }
        return all;
    };
    // Taken before the update runs; a refusal is measured against it.
    const QMap<QString, QByteArray> running = files();
    UtilsHelper::setFreeSpaceForTest(freeKib);
    auto update = makeUpdate();
    QCOMPARE(update->updateFirmware(tmp(QStringLiteral("firmware.zip"))), result);
    // The waiting copy must be gone either way: moved into place when accepted, dropped when
    // refused.
    QVERIFY(!QFileInfo::exists(update->parkedBeside()));
    if (result != 0) {
        QCOMPARE(files(), running);
        // As with other refused archives, the runtime is started again and no other hook is
        // called.
        QCOMPARE(m_steps, QStringList(QStringLiteral("restart")));
        return;
    }
    // The old database, settings and picture are gone, and just the parked archive and its marker
    // remain. QMap sorts its keys, and the capital N comes before the small n.
    QCOMPARE(files().keys(), (QStringList{ QStringLiteral("New_Ramfs_UpdatePro_net"), QStringLiteral("newproject.zip") }));
    QCOMPARE(readAll(project(QStringLiteral("newproject.zip"))), readAll(carried));
    // Applied whole at the next start.
    ProjectUpdate next(QStringLiteral("/tmp/"), QStringLiteral("/home/velantra/default/"));
    next.setRuntimeVersion(version(1, 4, 0, 76));
    QCOMPARE(PendingProjects::applyPendingNetworkProject(next), 0);
    QCOMPARE(readAll(project(QStringLiteral("screen.dat"))), QByteArray("carried screen"));
    // Applying the new project must not bring back a file of the old one.
    QVERIFY(!QFileInfo::exists(project(QStringLiteral("images/pump.png"))));
}

// Starts a real shell script that lists its own descriptors and session, then compares them with
// what the test process holds.
void tst_FirmwareUpdate::detachedScriptInheritsNothing()
{
    // A descriptor the caller forgot to mark close-on-exec, as a library might.
    const QString held = m_root->filePath(QStringLiteral("/held"));
    QVERIFY(writeFile(held, "held"));
    // Opened without O_CLOEXEC, so a plain fork and exec would pass it on to the script.
    const int leaked = ::open(QFile::encodeName(held).constData(), O_RDONLY);
    // Numbers 0 to 2 are the standard streams, which the check further down allows; a leak there
    // would go unseen.
    QVERIFY(leaked > 2);
    // The script writes to a .part file and renames it at the end, so once this path exists the
    // report is complete.
    const QString report = m_root->filePath(QStringLiteral("/report"));
    const QString script = m_root->filePath(QStringLiteral("/update.sh"));
    // Redirected once for the whole script: a redirection of one command
    // would show the shell's saved copy of its output among the descriptors.
    QVERIFY(writeFile(script, QStringLiteral("exec > '%1.part'\n"
                                             "ls -l /proc/$$/fd\n"
                                             "cut -d' ' -f6 /proc/$$/stat\n"
                                             "mv '%1.part' '%1'\n").arg(report).toUtf8()));
    const bool started = DetachedStarter::start(QStringLiteral("/bin/sh"), { script });
    ::close(leaked);
    // Checked after the close, because a failed check leaves the function at once and would keep
    // the descriptor open.
    QVERIFY(started);
    // The start doesn't wait for the script, so the report is polled for, 20 seconds at most.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(report), 20000);
    QStringList lines = QString::fromUtf8(readAll(report)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Field 6 of the stat line is the session id. It was printed last, and taking it off leaves
    // just the ls lines for the loop.
    const qint64 session = lines.takeLast().toLongLong();
    QVERIFY(session > 0);
    // A session of its own means that the script isn't tied to the session of the process that
    // started it.
    QVERIFY(session != qint64(::getsid(0)));
    QStringList open;
    for (const QString &line : lines) {
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // In a listing line such as "... 5 -> /held" the word before the arrow is the descriptor
        // number and the one after it the target.
        const int arrow = words.indexOf(QStringLiteral("->"));
        // Lines without an arrow, such as the total that ls prints first, give -1 and are passed
        // over.
        if (arrow < 1)
            continue;
        // The shell's own handle on the script it reads is no inheritance.
        if (words.at(arrow - 1).toInt() > 2 && words.value(arrow + 1) != script)
            open << line;
    }
    QVERIFY2(open.isEmpty(), qPrintable(open.join(QLatin1Char('\n'))));
    // A program that can't be executed has to be reported to the caller, even though the start is
    // detached.
    QVERIFY(!DetachedStarter::start(QStringLiteral("/nonexistent/program"), {}));
}

QTEST_GUILESS_MAIN(tst_FirmwareUpdate)
#include "tst_FirmwareUpdate.moc"
