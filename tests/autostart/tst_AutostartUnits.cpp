/*
 * Checks the supervisor's separate parts one by one, mostly with tables of inputs and expected
 * results. init() gives each row a new temporary panel root and points the settings at it, and
 * cleanup() drops the static state that would otherwise carry over to the next row. Paths such as
 * "/tmp" or "/etc" are resolved below that root, so no test needs the machine's own folders. A
 * single test runs the start-up steps as a whole, up to the point before the application exists.
 */
#include "AutostartProgram.h"
#include "BoardCleaner.h"
#include "FileSync.h"
#include "HMILoader.h"
#include "HMIMetaInfo.h"
#include "PanelAutostartMetaDate.h"
#include "PanelInstall.h"
#include "PanelRootDir.h"
#include "PanelScreen.h"
#include "PointerCalibration.h"
#include "ProjectBuilder.h"
#include "RuntimeSettings.h"
#include "SupervisorSegment.h"
#include "UtilsHelper.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocalServer>
#include <QSettings>
#include <QTemporaryFile>
#include <QtTest>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace {

// The file is closed on return, so code under test that opens it by path finds the full content.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// Makes exactly the given number of keys. The marker section brings one key itself, so the loop
// then starts at 1: iniWithKeys(10, true) holds Key1 to Key9 and ClearLogs.
QByteArray iniWithKeys(int keys, bool marker)
{
    QByteArray text = "[General]\n";
    for (int i = marker ? 1 : 0; i < keys; ++i)
        text += "Key" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\n";
    if (marker)
        text += "[UpdateProject]\nClearLogs=false\n";
    return text;
}

} // namespace

// The supervisor's tables and board work: settings keys and files, the
// runtime.ini repair, paths, model names, crash dumps, the calibration file,
// versions, rotation, clearing of files.
class tst_AutostartUnits : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void keyTable_data();
    void keyTable();
    void keysGoToTheirFiles();
    void projectKeysNeedAProjectFolder();
    void runtimeIniRepair_data();
    void runtimeIniRepair();
    void pathSeparator_data();
    void pathSeparator();
    void modelNames_data();
    void modelNames();
    void pointerCalibration_data();
    void pointerCalibration();
    void versionRecords_data();
    void versionRecords();
    void registryStampsVersions();
    void runtimeVersionFromProgram_data();
    void runtimeVersionFromProgram();
    void rotation_data();
    void rotation();
    void retainClearing_data();
    void retainClearing();
    void tempWipe();
    void startBeforeApplication();
    void displayFolderIsOurs_data();
    void displayFolderIsOurs();

private:
    QString projectFile(const QString &name) const { return m_install->projectFolder() + QLatin1Char('/') + name; }

    std::unique_ptr<PanelRootDir> m_root;
    std::unique_ptr<PanelInstall> m_install;
};

// Both settings locations are static, so they are set again for each row; they point into folders
// that exist only until cleanup().
void tst_AutostartUnits::init()
{
    m_root = std::make_unique<PanelRootDir>();
    m_install = std::make_unique<PanelInstall>(*m_root);
    RuntimeSettings::setSystemSettingsFolder(m_install->programFolder());
    HMIMetaInfo::setProjectPath(m_install->projectFolder());
}

// Settings and shared objects are released while their folders still exist, and the install goes
// before the root that holds it.
void tst_AutostartUnits::cleanup()
{
    RuntimeSettings::releaseSystemSettings();
    PanelAutostartMetaDate::release();
    m_install.reset();
    m_root.reset();
}

void tst_AutostartUnits::keyTable_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<bool>("project");
    QTest::addColumn<QString>("defaultValue");
    QTest::newRow("log-in password") << QByteArray("/password/local") << true << "583920";
    QTest::newRow("rotation") << QByteArray("IsRotate") << true << "false";
    QTest::newRow("last project key") << QByteArray("isPasswordForFactoryRecovery") << true << "false";
    QTest::newRow("first own key") << QByteArray("EnableWifi") << false << "false";
    QTest::newRow("project folder") << QByteArray("/path/project") << false << "/home/velantra/default/";
    QTest::newRow("monitor") << QByteArray("/test/MonitorRuntime") << false << "true";
    // A key the table lacks counts as the supervisor's own and has an empty default; the same
    // holds for a known key in the wrong case.
    QTest::newRow("not in the table") << QByteArray("/update/crc_proj") << false << "";
    QTest::newRow("case matters") << QByteArray("isrotate") << false << "";
}

void tst_AutostartUnits::keyTable()
{
    QFETCH(QByteArray, key);
    QFETCH(bool, project);
    QFETCH(QString, defaultValue);
    QCOMPARE(RuntimeSettings::isProjectKey(key.constData()), project);
    QCOMPARE(RuntimeSettings::defaultValue(key.constData()), defaultValue);
    // Nothing has been stored yet, so reading falls back to the table's default. contains() must
    // still say no: a default is not a stored value.
    QCOMPARE(RuntimeSettings::getValue(key.constData()).toString(), defaultValue);
    QVERIFY(!RuntimeSettings::contains(key.constData()));
}

// Before the project folder is known, a project key must not land in
// "/runtime.ini" at the file system's root.
void tst_AutostartUnits::projectKeysNeedAProjectFolder()
{
    const QString atRoot = QStringLiteral("/runtime.ini");
    // The test deletes this file if it appears, so it must not run where one already exists.
    if (QFile::exists(atRoot))
        QSKIP("a runtime.ini is at the file system's root already");
    HMIMetaInfo::setProjectPath(QString());
    const bool written = RuntimeSettings::setValue("TimeZone", QStringLiteral("UTC+08:00"));
    // Noted and cleaned up before the checks, because a failing QVERIFY leaves the function at
    // once and would leave the file behind.
    const bool leftAtRoot = QFile::exists(atRoot);
    if (leftAtRoot)
        QFile::remove(atRoot);
    QVERIFY(!leftAtRoot);
    QVERIFY(!written);
    // A refused write leaves no trace in memory either: reading gives the default again.
    QCOMPARE(RuntimeSettings::getValue("TimeZone").toString(), RuntimeSettings::defaultValue("TimeZone"));
    QVERIFY(!RuntimeSettings::contains("TimeZone"));
    // Own keys do not depend on it.
    QVERIFY(RuntimeSettings::setValue("setIpFail", true));
    QVERIFY(RuntimeSettings::getValue("setIpFail").toBool());
}

void tst_AutostartUnits::keysGoToTheirFiles()
{
    // Each save syncs its own file only: the whole disk's flush would hold
    // the settings panel until every other writer's pages are on the disk.
    const int wholeDisk = FileSync::wholeDiskSyncCount();
    RuntimeSettings::setValue("TimeZone", QStringLiteral("UTC+08:00"));
    RuntimeSettings::setValue("/path/temp", QStringLiteral("/temp2/"));
    RuntimeSettings::setValue("setIpFail", true);
    QCOMPARE(FileSync::wholeDiskSyncCount(), wholeDisk);
    // The files are read with plain QSettings, so a mistake in the class under test cannot hide
    // itself by reading back from the same wrong place.
    QSettings project(projectFile(QStringLiteral("runtime.ini")), QSettings::IniFormat);
    QSettings own(RuntimeSettings::systemSettingsFile(), QSettings::IniFormat);
    QCOMPARE(QFileInfo(own.fileName()).absolutePath(), m_install->programFolder());
    QCOMPARE(project.value("TimeZone").toString(), QStringLiteral("UTC+08:00"));
    QVERIFY(!own.contains("TimeZone"));
    // QSettings drops a leading slash, so "/path/temp" is the key "temp" in the group "path".
    QCOMPARE(own.value("path/temp").toString(), QStringLiteral("/temp2/"));
    QVERIFY(!project.contains("path/temp"));
    QVERIFY(own.value("setIpFail").toBool());
    QCOMPARE(RuntimeSettings::getValue("TimeZone").toString(), QStringLiteral("UTC+08:00"));

    // The log-in password is never taken from the own file: a new project
    // brings its own (or the documented default).
    RuntimeSettings::releaseSystemSettings();
    {
        // The block ends the life of this object, and its destructor writes the value to disk
        // before the file is opened again.
        QSettings stale(RuntimeSettings::systemSettingsFile(), QSettings::IniFormat);
        stale.setValue("password/local", "111111");
    }
    RuntimeSettings::releaseSystemSettings();
    // The planted value is ignored and the table's default comes back, as the project file has no
    // such key.
    QCOMPARE(RuntimeSettings::getValue("/password/local").toString(), QStringLiteral("583920"));
    // Every read of a project key sees the file as it is on disk.
    writeFile(projectFile(QStringLiteral("runtime.ini")), "[password]\nlocal=424242\n");
    QCOMPARE(RuntimeSettings::getValue("/password/local").toString(), QStringLiteral("424242"));
}

void tst_AutostartUnits::runtimeIniRepair_data()
{
    QTest::addColumn<QByteArray>("ini");     // "-": no file
    QTest::addColumn<bool>("backup");
    QTest::addColumn<bool>("replaced");
    // Ten keys is the lowest number that passes, and the marker section's own key is among them.
    // The next rows miss it by one, or have plenty of keys but no marker.
    QTest::newRow("10 keys with the marker") << iniWithKeys(10, true) << true << false;
    QTest::newRow("9 keys with the marker") << iniWithKeys(9, true) << true << true;
    QTest::newRow("many keys, no marker") << iniWithKeys(30, false) << true << true;
    QTest::newRow("empty") << QByteArray() << true << true;
    QTest::newRow("missing") << QByteArray("-") << true << true;
    // Without a backup the damaged file stays: nothing is lost.
    QTest::newRow("9 keys, no backup") << iniWithKeys(9, true) << false << false;
}

void tst_AutostartUnits::runtimeIniRepair()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, backup);
    QFETCH(bool, replaced);
    const QString path = projectFile(QStringLiteral("runtime.ini"));
    if (ini != "-")
        writeFile(path, ini);
    // The extra section makes the backup differ from all the inputs, so equal bytes afterwards
    // prove a copy and not an untouched file.
    const QByteArray backupContent = iniWithKeys(12, true) + "[Backup]\nMark=1\n";
    if (backup)
        writeFile(path + QStringLiteral(".bk"), backupContent);
    else
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("and no backup: kept as it is")));
    QCOMPARE(RuntimeSettings::checkRuntimeIni(), replaced);
    QFile file(path);
    if (replaced) {
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), backupContent);
    } else if (ini != "-") {
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), ini);
    }
    // Counts all files with this name in them, so a temporary file left by the repair or a used-up
    // backup would show. A missing file with a backup gives 1 + 1 = 2; a damaged one without a
    // backup gives 1 + 0 = 1.
    QCOMPARE(QDir(m_install->projectFolder()).entryList(QDir::Files).filter(QStringLiteral("runtime.ini")).size(),
             (ini != "-" || replaced ? 1 : 0) + (backup ? 1 : 0));
}

void tst_AutostartUnits::pathSeparator_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("add");
    QTest::addColumn<QString>("result");
    // An empty path becomes "./" and not "/", which would turn a relative path into the root
    // folder.
    QTest::newRow("empty, add") << "" << true << "./";
    QTest::newRow("slash stays") << "/home/a/" << true << "/home/a/";
    QTest::newRow("backslash stays") << "C:\\a\\" << true << "C:\\a\\";
    QTest::newRow("slash added") << "/home/a" << true << "/home/a/";
    // One call removes one separator, so a doubled slash leaves one behind.
    QTest::newRow("one slash removed") << "/home/a//" << false << "/home/a/";
    QTest::newRow("backslash removed") << "a\\" << false << "a";
    QTest::newRow("nothing to remove") << "/home/a" << false << "/home/a";
    QTest::newRow("empty, remove") << "" << false << "";
}

void tst_AutostartUnits::pathSeparator()
{
    QFETCH(QString, path);
    QFETCH(bool, add);
    QFETCH(QString, result);
    // The path is changed in place, so the fetched variable holds the result.
    fixPathSeparator(path, add);
    QCOMPARE(path, result);
}

void tst_AutostartUnits::modelNames_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::newRow("1") << 1 << "KR5070T";
    QTest::newRow("14") << 14 << "Velantra";
    QTest::newRow("114") << 114 << "KR5100E_2E";
    QTest::newRow("121") << 121 << "KRS5100E";
    QTest::newRow("200") << 200 << "JX01_70E";
    // An unknown type gets the same name as type 14, so the name alone does not tell the two
    // apart.
    QTest::newRow("unknown") << 999 << "Velantra";
}

void tst_AutostartUnits::modelNames()
{
    QFETCH(int, type);
    QFETCH(QString, name);
    QCOMPARE(RuntimeSettings::modelName(type), name);
}

void tst_AutostartUnits::pointerCalibration_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("valid");
    QTest::newRow("nine integers, one negative") << QByteArray("65487 -12 -3571384 41 4355 -1849 65536 800 480") << true;
    QTest::newRow("runs of blanks") << QByteArray("1  2   3 4 5 6 7 8 9 ") << true;
    // A single minus is accepted anywhere in a number, even behind the digits; two in one number
    // are refused by the row further down.
    QTest::newRow("minus inside a token") << QByteArray("1 2 3 4 5 6 7 8 9-") << true;
    QTest::newRow("three integers") << QByteArray("1 2 3") << false;
    QTest::newRow("two minus signs") << QByteArray("1 --2 3 4 5 6 7 8 9") << false;
    QTest::newRow("a letter") << QByteArray("1 2 x 4 5 6 7 8 9") << false;
    // Blanks are the only separators, so even a closing line end spoils the file.
    QTest::newRow("line end") << QByteArray("1 2 3 4 5 6 7 8 9\n") << false;
    QTest::newRow("ten integers") << QByteArray("1 2 3 4 5 6 7 8 9 10") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void tst_AutostartUnits::pointerCalibration()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, valid);
    QCOMPARE(PointerCalibration::isValid(content), valid);
    // The file does not exist yet, and a missing file counts as invalid. Only after it is written
    // must the file check agree with the check of the bytes.
    QVERIFY(!PointerCalibration::fileIsValid());
    writeFile(m_root->filePath(QStringLiteral("/etc/pointercal")), content);
    QCOMPARE(PointerCalibration::fileIsValid(), valid);
}

void tst_AutostartUnits::versionRecords_data()
{
    QTest::addColumn<QVector<int>>("a");   // major, minor, third, build, extra
    QTest::addColumn<QVector<int>>("b");
    QTest::addColumn<int>("order");
    QTest::newRow("equal") << QVector<int>{ 1, 4, 0, 76, 0 } << QVector<int>{ 1, 4, 0, 76, 0 } << 0;
    QTest::newRow("build") << QVector<int>{ 1, 4, 0, 76, 0 } << QVector<int>{ 1, 4, 0, 77, 0 } << -1;
    // The lower part cannot outweigh the higher one: 1.5 with build 0 is newer than 1.4 with build
    // 255.
    QTest::newRow("minor beats build") << QVector<int>{ 1, 5, 0, 0, 0 } << QVector<int>{ 1, 4, 0, 255, 0 } << 1;
    QTest::newRow("major first") << QVector<int>{ 2, 0, 0, 0, 0 } << QVector<int>{ 1, 15, 255, 255, 255 } << 1;
    // The extra part ranks above minor, since 1.4 with extra 1 beats 1.15 with extra 0, but below
    // major, as the row before shows.
    QTest::newRow("extra bits count") << QVector<int>{ 1, 4, 0, 76, 1 } << QVector<int>{ 1, 15, 0, 76, 0 } << 1;
}

void tst_AutostartUnits::versionRecords()
{
    QFETCH(QVector<int>, a);
    QFETCH(QVector<int>, b);
    QFETCH(int, order);
    // Fills extra and the stamp apart from the four numbers; the two sides get different stamps,
    // so an order that looked at them would fail the "equal" row.
    auto make = [](const QVector<int> &v, quint16 stamp) {
        LongVersionInfo version{ quint16(v[0]), quint16(v[1]), quint16(v[2]), quint16(v[3]) };
        version.extra = quint8(v[4]);
        version.deviceStamp = stamp;
        return version;
    };
    // The stamps take no part in the order.
    const int compared = LongVersionInfo::compare(make(a, 0x0201), make(b, 0));
    // Only the sign of the comparison counts, so it is reduced to -1, 0 or 1 first.
    QCOMPARE(compared < 0 ? -1 : (compared > 0 ? 1 : 0), order);
    quint8 bytes[LongVersionInfo::kRecordBytes];
    make(a, 0x0201).toBytes(bytes);
    const LongVersionInfo back = LongVersionInfo::fromBytes(bytes);
    // Equality leaves the stamp out too, so the record read back equals one with stamp 0. The
    // stamp needs its own check on the next line.
    QCOMPARE(back, make(a, 0));
    QCOMPARE(back.deviceStamp, quint16(0x0201));
}

void tst_AutostartUnits::registryStampsVersions()
{
    quint8 bytes[LongVersionInfo::kRecordBytes];
    kPanelBuildVersion.toBytes(bytes);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(bytes), 8), QByteArray("\x05\x4c\x00\x40\x00\x01\x00\x00", 8));

    // stampFor() puts the device type in the high byte and 1 in the low one: type 2 gives 0x0201,
    // type 114 gives 0x7201. In the record the low byte comes first, so byte 6 is 1 and byte 7 is
    // 2.
    PanelAutostartMetaDate::setDeviceStamp(LongVersionInfo::stampFor(2));
    PanelAutostartMetaDate::setVersions(&kPanelBuildVersion, &kPanelBuildVersion, &kPanelBuildVersion);
    PanelAutostartMetaDate::autostartVersion().toBytes(bytes);
    QCOMPARE(int(bytes[6]), 1);
    QCOMPARE(int(bytes[7]), 2);
    QCOMPARE(PanelAutostartMetaDate::runtimeVersion().deviceStamp, quint16(0x0201));
    // The stamp goes to the supervisor's and the runtime's versions; the system version keeps 0
    // through both changes of the stamp.
    QCOMPARE(PanelAutostartMetaDate::systemVersion().deviceStamp, quint16(0));
    // A new stamp rewrites the stamped records; a null pointer keeps its record.
    PanelAutostartMetaDate::setDeviceStamp(LongVersionInfo::stampFor(114));
    LongVersionInfo newer = kPanelBuildVersion;
    newer.build = 80;
    // The newer record arrives without a stamp and must receive the current one as it is stored.
    PanelAutostartMetaDate::setVersions(nullptr, &newer, nullptr);
    QCOMPARE(PanelAutostartMetaDate::autostartVersion().deviceStamp, quint16(0x7201));
    QCOMPARE(PanelAutostartMetaDate::runtimeVersion().build, quint16(80));
    QCOMPARE(PanelAutostartMetaDate::runtimeVersion().deviceStamp, quint16(0x7201));
    QCOMPARE(PanelAutostartMetaDate::systemVersion().deviceStamp, quint16(0));
    QVERIFY(PanelAutostartMetaDate::runtimeVersion() > PanelAutostartMetaDate::autostartVersion());
    PanelAutostartMetaDate::release();
    // After the release a version reads as zeros, so no test sees what an earlier one had set.
    QCOMPARE(PanelAutostartMetaDate::runtimeVersion().build, quint16(0));
}

void tst_AutostartUnits::rotation_data()
{
    QTest::addColumn<int>("inBin");       // -1: no runtime.bin
    QTest::addColumn<QString>("inIni");   // empty: not set
    QTest::addColumn<int>("rotation");
    QTest::newRow("runtime.bin alone") << 1 << QString() << 1;
    QTest::newRow("runtime.ini first") << 1 << QStringLiteral("3") << 3;
    // A written 0 is a setting like any other and wins over the 3 in runtime.bin; only a key that
    // is absent gives way to it.
    QTest::newRow("runtime.ini says 0") << 3 << QStringLiteral("0") << 0;
    QTest::newRow("nothing") << -1 << QString() << 0;
}

void tst_AutostartUnits::rotation()
{
    QFETCH(int, inBin);
    QFETCH(QString, inIni);
    QFETCH(int, rotation);
    if (inBin >= 0) {
        // The smallest project needed here: a device type, the rotation and one screen. Both
        // settings are pairs of name and value.
        const QJsonObject description{ { "project",
                                         QJsonObject{ { "settings", QJsonArray{ QJsonArray{ "DeviceType", 1 },
                                                                                QJsonArray{ "IsRotate", inBin } } },
                                                      { "screens", QJsonArray{ 1 } } } } };
        QString error;
        QVERIFY2(ProjectBuilder().build(description, m_install->projectFolder(), &error), qPrintable(error));
    }
    if (!inIni.isEmpty())
        RuntimeSettings::setValue("IsRotate", inIni);
    // Starts from a value that no row expects, so the last check proves that readRotation() stored
    // its result and did not just return it.
    HMIMetaInfo::setRotateX(-1);
    QCOMPARE(HMILoader::readRotation(), rotation);
    QCOMPARE(HMIMetaInfo::rotateX(), rotation);
}

void tst_AutostartUnits::retainClearing_data()
{
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<bool>("backupRemoved");
    QTest::newRow("neither A40i nor T113") << 2 << false;
    QTest::newRow("A40i") << 112 << true;
    QTest::newRow("T113") << 130 << true;
}

void tst_AutostartUnits::retainClearing()
{
    QFETCH(int, deviceType);
    QFETCH(bool, backupRemoved);
    const QString data = m_root->filePath(QStringLiteral("/home/velantra/data"));
    writeFile(data + QStringLiteral("/rw.dat"), "r");
    writeFile(data + QStringLiteral("/rw.dat_bak"), "b");
    writeFile(data + QStringLiteral("/other.dat"), "o");
    // The result is the number of files removed: the data file in all cases, and its backup as
    // well on the two board families, which makes 2.
    QCOMPARE(BoardCleaner::clearRetainData(deviceType), backupRemoved ? 2 : 1);
    QVERIFY(!QFile::exists(data + QStringLiteral("/rw.dat")));
    QCOMPARE(QFile::exists(data + QStringLiteral("/rw.dat_bak")), !backupRemoved);
    QVERIFY(QFile::exists(data + QStringLiteral("/other.dat")));
}

void tst_AutostartUnits::tempWipe()
{
    // A file in the host's own temporary folder is never the panel's.
    QTemporaryFile sentinel(QDir::tempPath() + QStringLiteral("/panel-sentinel-XXXXXX"));
    QVERIFY(sentinel.open());
    const QString tmp = m_root->filePath(QStringLiteral("/tmp"));
    writeFile(tmp + QStringLiteral("/project.zip"), "z");
    // A blank or a leading dash would be misread if the names went through a shell command; such
    // files must be removed like others.
    writeFile(tmp + QStringLiteral("/a name with blanks"), "b");
    writeFile(tmp + QStringLiteral("/-rf"), "r");
    writeFile(tmp + QStringLiteral("/qtembedded-0/wayland-panel.lock"), "l");
    writeFile(tmp + QStringLiteral("/sub/kept"), "k");
    // Listening creates a socket file in the folder. Wiping it would cut off the channel while its
    // server still listens.
    QLocalServer channel;
    QVERIFY(channel.listen(tmp + QStringLiteral("/panel-channel")));
    QVERIFY(QFile::link(tmp + QStringLiteral("/sub/kept"), tmp + QStringLiteral("/link")));

    // Three plain files directly in the folder: project.zip, the name with blanks and "-rf".
    // Folders and their content, the socket and the link are neither removed nor counted.
    QCOMPARE(BoardCleaner::wipeTempFolder(), 3);
    // QDir::System is needed for the socket to be listed; without it the list would lack
    // panel-channel.
    QCOMPARE(QDir(tmp).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
             (QStringList{ QStringLiteral("link"), QStringLiteral("panel-channel"), QStringLiteral("qtembedded-0"),
                           QStringLiteral("sub") }));
    QVERIFY(QFile::exists(tmp + QStringLiteral("/qtembedded-0/wayland-panel.lock")));
    QVERIFY(QFile::exists(tmp + QStringLiteral("/sub/kept")));
    QVERIFY(QFile::exists(sentinel.fileName()));

    // Without a panel root a PC's "/tmp" is not the panel's: nothing to clear.
    const QByteArray root = qgetenv("PANEL_ROOT");
    qunsetenv("PANEL_ROOT");
    const QString unrooted = BoardCleaner::tempFolder();
    // Put back before the check, because a failing check returns at once and the tests after it
    // would run without a panel root.
    qputenv("PANEL_ROOT", root);
    QVERIFY2(unrooted.isEmpty(), qPrintable(unrooted));
    QCOMPARE(BoardCleaner::tempFolder(), tmp);
}

// Steps 1 to 5: runtime.ini repaired, crash dumps pruned, the log file with
// sound modes, the shared memory with its activity word cleared.
void tst_AutostartUnits::startBeforeApplication()
{
    // Three keys are too few, so the start has to replace this file with the backup, which just
    // reaches the limit of ten.
    writeFile(projectFile(QStringLiteral("runtime.ini")), iniWithKeys(3, true));
    writeFile(projectFile(QStringLiteral("runtime.ini.bk")), iniWithKeys(10, true));
    const QString dumps = m_root->filePath(QStringLiteral("/logs/crashes/PanelAutoStart"));
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (int i = 0; i < 5; ++i) {
        const QString dump = dumps + QStringLiteral("/%1.dmp").arg(i);
        writeFile(dump, "dump");
        // Files written in one go would have nearly the same age, so the times are set by hand:
        // 0.dmp is 1000 seconds old, 4.dmp is 600. The three newest, 2 to 4, must remain.
        struct utimbuf times { time_t(now - 1000 + i * 100), time_t(now - 1000 + i * 100) };
        QCOMPARE(::utime(QFile::encodeName(dump).constData(), &times), 0);
    }
    AutostartProgram program(m_install->programFolder() + QStringLiteral("/PanelAutoStart"));
    program.beforeApplication();
    QCOMPARE(QDir(dumps).entryList(QDir::Files, QDir::Name),
             (QStringList{ QStringLiteral("2.dmp"), QStringLiteral("3.dmp"), QStringLiteral("4.dmp") }));
    QFile ini(projectFile(QStringLiteral("runtime.ini")));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QCOMPARE(ini.readAll(), iniWithKeys(10, true));

    const QString logFolder = m_root->filePath(QStringLiteral("/logs/PanelAutoStart"));
    struct stat info;
    QCOMPARE(::stat(QFile::encodeName(logFolder).constData(), &info), 0);
    // The mask also covers the set-id and sticky bits, so a stray special bit would fail the
    // comparison as well.
    QCOMPARE(int(info.st_mode & 07777), 0755);
    QCOMPARE(::stat(QFile::encodeName(logFolder + QStringLiteral("/PanelAutoStart.txt")).constData(), &info), 0);
    QCOMPARE(int(info.st_mode & 07777), 0644);

    SupervisorSegment *segment = program.segment();
    QVERIFY(segment && segment->isAttached());
    QCOMPARE(segment->word(0), quint16(0));
    // The look-up used by other code must lead to the very segment that the program created.
    QCOMPARE(UtilsHelper::get_sharememory(), segment->id());
    program.shutDown(0);
    // The shut-down has to remove the segment from the system, not merely detach from it: the
    // look-up now finds none.
    QVERIFY(UtilsHelper::get_sharememory() < 0);
}

void tst_AutostartUnits::displayFolderIsOurs_data()
{
    QTest::addColumn<QString>("before");
    QTest::newRow("missing") << "missing";
    QTest::newRow("ours, open to all") << "open";
    QTest::newRow("link to a folder elsewhere") << "link";
    QTest::newRow("plain file") << "file";
    QTest::newRow("folder of another user") << "foreign";
}

void tst_AutostartUnits::displayFolderIsOurs()
{
    QFETCH(QString, before);
    if (before == QLatin1String("foreign") && ::geteuid() != 0)
        QSKIP("giving a folder to another user needs root");
    // The path is asked for before anything is made there, so each row can prepare its own
    // obstacle in that place.
    const QString folder = PanelScreen::runtimeDirectory();
    const QByteArray path = QFile::encodeName(folder);
    // Creates the parent folder only; the "missing" row relies on the folder itself not being
    // there.
    QVERIFY(QDir().mkpath(QFileInfo(folder).absolutePath()));
    const QString elsewhere = m_root->filePath(QStringLiteral("/elsewhere"));
    QVERIFY(QDir().mkpath(elsewhere));
    const passwd *nobody = ::getpwnam("nobody");
    QVERIFY(nobody);
    if (before == QLatin1String("open")) {
        QVERIFY(QDir().mkpath(folder));
        // Set with chmod, because the process's umask would take bits away from the mode given at
        // creation.
        QCOMPARE(::chmod(path.constData(), 0777), 0);
    } else if (before == QLatin1String("link")) {
        QVERIFY(QFile::link(elsewhere, folder));
    } else if (before == QLatin1String("file")) {
        writeFile(folder, "x");
    } else if (before == QLatin1String("foreign")) {
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(::chown(path.constData(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    QVERIFY(PanelScreen::prepareRuntimeDirectory());
    struct stat info {};
    // lstat() looks at the entry itself. With stat() a link to a folder would pass for a folder,
    // and the "link" row could not fail.
    QCOMPARE(::lstat(path.constData(), &info), 0);
    QVERIFY(S_ISDIR(info.st_mode));
    QCOMPARE(info.st_uid, ::geteuid());
    // Whatever was there before, the folder ends up open to its owner alone, and the owner is the
    // user this process runs as.
    QCOMPARE(info.st_mode & 0777, mode_t(0700));
    QCOMPARE(qgetenv("XDG_RUNTIME_DIR"), path);
    QVERIFY(QFileInfo(elsewhere).isDir());   // a link's target is left alone
}

// The generated main needs just the declarations in the class, so test methods may still be
// defined below it.
QTEST_MAIN(tst_AutostartUnits)
#include "tst_AutostartUnits.moc"

void tst_AutostartUnits::runtimeVersionFromProgram_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("version");

    QTest::newRow("program") << "PanelRuntime" << QByteArray("\x7f" "ELF<hmi version data>2.1.3.9-5</hmi version data>")
                             << "2.1.3.9";
    QTest::newRow("windows name") << "PanelRuntime.exe" << QByteArray("<hmi version data>2.1.3.10</hmi version data>")
                                  << "2.1.3.10";
    // With no tag, or no program at all, the version set beforehand stays, which is the
    // supervisor's own build version.
    QTest::newRow("no tag") << "PanelRuntime" << QByteArray("just bytes") << "1.4.0.76";
    QTest::newRow("no program") << "" << QByteArray() << "1.4.0.76";
}

void tst_AutostartUnits::runtimeVersionFromProgram()
{
    QFETCH(QString, program);
    QFETCH(QByteArray, content);
    QFETCH(QString, version);
    if (!program.isEmpty())
        writeFile(m_install->programFolder() + QLatin1Char('/') + program, content);
    // The stamp is set first, so the record has one before the program's version is read.
    PanelAutostartMetaDate::setDeviceStamp(LongVersionInfo::stampFor(16));
    PanelAutostartMetaDate::setVersions(nullptr, &kPanelBuildVersion, nullptr);
    // The result tells whether a version was found in a program, so it is false in the two rows
    // that keep the build version.
    QCOMPARE(PanelAutostartMetaDate::readRuntimeVersion(m_install->programFolder()), version != "1.4.0.76");
    QCOMPARE(UtilsHelper::newVersionToString(PanelAutostartMetaDate::runtimeVersion(), true), version);
    // Replacing the version must not lose the stamp, and the tag in the program does not carry
    // one.
    QCOMPARE(PanelAutostartMetaDate::runtimeVersion().deviceStamp, LongVersionInfo::stampFor(16));
}
