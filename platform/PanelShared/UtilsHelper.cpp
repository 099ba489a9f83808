/*
 * Gives the panel's programs their access to the board: paths, clock, lamps, storage media, load
 * figures, shared memory, network settings and the identity record. Board files are reached
 * through boardPath, which puts PANEL_ROOT in front of an absolute path so that the same code can
 * work on a plain folder. Network setters check their input first, then replace the settings file,
 * then run any command, and sync the file last. Failures come back as -1, false or an empty value.
 * State kept between calls (mount flags, clock offset, LED descriptor, last CPU sample) is atomic
 * or guarded by a mutex.
 */
#include "UtilsHelper.h"

#include <ctime>

#include <QElapsedTimer>
#include "CommandRunner.h"
#include "FileSync.h"
#include "HMIMetaInfo.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>
#include <QtCore/QRegularExpression>
#include <QtCore/QSaveFile>
#include <QtCore/QSettings>
#include <QtCore/QStorageInfo>
#include <QtCore/QTextCodec>
#include <QtCore/QTextStream>
#include <QtCore/QThread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <malloc.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char kSdCardMount[] = "/mnt/sdcard";
constexpr char kUDiskMount[] = "/mnt/udisk";

// Set from outside through setMountedSdCardStatus and setMountedUdiskStatus, and cleared by
// umountDisk. They are not derived from the mount table, so the two can differ for a while.
std::atomic<bool> g_sdCardMounted { false };
std::atomic<bool> g_udiskMounted { false };

// A file that cannot be opened gives the same empty result as an empty one; callers notice it when
// the parsing fails. Content beyond 64 KiB is cut off.
QByteArray readSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.read(64 * 1024);
}

// Writes just to a file that is already there: on a board without the device the call fails
// instead of leaving a stray plain file at that path.
bool writeSmallFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::WriteOnly))
        return false;
    return file.write(text) == text.size();
}

// The mount table: the kernel's; on a PC the board root's own
// "/proc/mounts" when it has one (a test's or the demo's folder disk: a mount
// line and a folder), as nothing is mounted for it there.
QString mountTablePath()
{
#ifdef PANEL_HOST_BUILD
    if (!UtilsHelper::panelRoot().isEmpty()) {
        const QString board = UtilsHelper::boardPath(QStringLiteral("/proc/mounts"));
        if (QFileInfo::exists(board))
            return board;
    }
#endif
    return QStringLiteral("/proc/mounts");
}

// A field of the mount table: blanks, tabs, newlines and backslashes come as
// three octal digits after a backslash ("\040").
QString mountField(const QByteArray &field)
{
    QByteArray plain;
    plain.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        // In "my\040disk" the digits "040" are octal for 32, a blank; i skips the three digits and
        // the loop's own step passes the backslash. A value above 255, such as "\777", is kept as
        // plain text.
        if (field.at(i) == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok && code < 256) {
                plain.append(char(code));
                i += 3;
                continue;
            }
        }
        plain.append(field.at(i));
    }
    return QString::fromLocal8Bit(plain);
}

// (device, mount point) of each line of the mount table.
QList<QPair<QString, QString>> mountTable()
{
    QList<QPair<QString, QString>> table;
    const QList<QByteArray> lines = readSmallFile(mountTablePath()).split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        // The empty piece after the last newline has one field and is skipped. Mount points are
        // cleaned so that they compare equal to the paths boardPath returns.
        if (fields.size() >= 2)
            table.append({ mountField(fields.at(0)), QDir::cleanPath(mountField(fields.at(1))) });
    }
    return table;
}

bool isInMountTable(const QString &mountPoint)
{
    for (const auto &entry : mountTable()) {
        if (entry.second == mountPoint)
            return true;
    }
    return false;
}

QString mountedDevice(const QString &mountPoint)
{
    QString device;
    // A medium mounted twice on the same point: the last line is the one in force.
    for (const auto &entry : mountTable()) {
        if (entry.second == mountPoint)
            device = entry.first;
    }
    return device;
}

bool startsWithFolder(const QString &path, const QString &folder)
{
    // The slash added to the folder keeps "/mnt/udisk2" from counting as inside "/mnt/udisk".
    // Cleaning first resolves ".." parts, so a path that leaves the folder again does not match.
    const QString clean = QDir::cleanPath(path);
    return clean == folder || clean.startsWith(folder + QLatin1Char('/'));
}

key_t shareMemoryKey()
{
    // ftok derives the key from the root folder's file system entry, so processes with the same
    // PANEL_ROOT arrive at the same segment. It gives -1 when that folder does not exist.
    return ftok(UtilsHelper::boardPathLocal8Bit(QStringLiteral("/")).constData(), 'P');
}

// Written whole through a temporary file renamed into place: a power cut
// leaves either the old or the new content.
bool replaceFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The result needs no test here: QSaveFile remembers a failed write, and commit then returns
    // false and leaves the target as it was.
    file.write(content);
    return file.commit();
}

int writeLevel(const QString &boardFile, int level)
{
    // A level out of range is clamped, not refused: 150 is written as 100 and -5 as 0. The -1
    // means that the device file is absent or did not take the text.
    return writeSmallFile(UtilsHelper::boardPath(boardFile), QByteArray::number(qBound(0, level, 100))) ? 0 : -1;
}

QString netConfPath(bool secondPort)
{
    return UtilsHelper::boardPath(secondPort ? QStringLiteral("/etc/net1.conf") : QStringLiteral("/etc/net.conf"));
}

QString interfaceName(bool secondPort)
{
    return secondPort ? QStringLiteral("eth1") : QStringLiteral("eth0");
}

// A dotted IPv4 text as a host-order number; false for anything else.
bool ipv4Number(const QString &text, quint32 *number)
{
    struct in_addr address;
    if (!UtilsHelper::isIPv4Address(text) || ::inet_pton(AF_INET, text.toLatin1().constData(), &address) != 1)
        return false;
    *number = ntohl(address.s_addr);
    return true;
}

// The "iot.ini" the IoT module's settings go to: the running project's when
// it has one, else the board's.
QString iotIniPath()
{
    const QString project = HMIMetaInfo::projectPath();
    const QString path = project.isEmpty() ? QString() : project + QStringLiteral("/iot.ini");
    if (path.isEmpty() || !QFile::exists(path))
        return UtilsHelper::boardPath(QStringLiteral("/etc/iot.ini"));
    return path;
}

bool writeIniValue(const QString &path, const QString &key, const QVariant &value)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSettings settings(path, QSettings::IniFormat);
    // QSettings then writes through a temporary file renamed into place:
    // a power cut leaves the old file or the new one, never half of one.
    settings.setAtomicSyncRequired(true);
    settings.setValue(key, value);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

#ifdef PANEL_HOST_BUILD
// A PC has no panel interfaces: a test or the demo hands out a lease as
// "/run/netif/<name>" below PANEL_ROOT. False when there is none.
bool readHostLease(const char *ifname, unsigned char *mac6, unsigned char *ip4, unsigned char *mask4,
                   unsigned char *gw4)
{
    // The name becomes part of a path, so slashes and dots are not accepted. 15 characters is also
    // the longest interface name the kernel takes.
    static const QRegularExpression safeName(QStringLiteral("\\A[A-Za-z0-9_-]{1,15}\\z"));
    // False sends GetNetConfig on to the PC's real interfaces.
    if (UtilsHelper::panelRoot().isEmpty() || !safeName.match(QLatin1String(ifname)).hasMatch())
        return false;
    QFile file(UtilsHelper::boardPath(QStringLiteral("/run/netif/") + QLatin1String(ifname)));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = file.read(1024);
    char value[UtilsHelper::kNetCfgValueSize];
    auto address = [&](const char *key, unsigned char *out) {
        if (!out)
            return;
        std::memset(out, 0, 4);
        struct in_addr in;
        if (UtilsHelper::GetNetCfgValue(text.constData(), key, value) == 0 && ::inet_pton(AF_INET, value, &in) == 1)
            std::memcpy(out, &in.s_addr, 4);
    };
    if (mac6) {
        std::memset(mac6, 0, 6);
        if (UtilsHelper::GetNetCfgValue(text.constData(), "MAC", value) == 0) {
            const QList<QByteArray> bytes = QByteArray(value).split(':');
            // A value that does not split into exactly six parts leaves the address at zeros.
            for (int i = 0; i < 6 && bytes.size() == 6; ++i)
                mac6[i] = static_cast<unsigned char>(bytes.at(i).toUInt(nullptr, 16));
        }
    }
    address("IPADDR", ip4);
    address("NETMASK", mask4);
    address("GATEWAY", gw4);
    return true;
}
#endif

// Counters that run from the start of the system; one sample says little about the present load,
// so cpuUsage works on the difference of two.
struct CpuSample
{
    quint64 idle = 0;
    quint64 total = 0;
};

bool readCpuSample(CpuSample *sample)
{
    const QByteArray stat = readSmallFile(QStringLiteral("/proc/stat"));
    const int end = stat.indexOf('\n');
    // simplified() joins the two blanks after "cpu", which would otherwise give an empty field and
    // shift every index by one.
    const QList<QByteArray> fields = stat.left(end).simplified().split(' ');
    if (fields.size() < 5 || fields.at(0) != "cpu")
        return false;
    quint64 total = 0;
    for (int i = 1; i < fields.size(); ++i)
        total += fields.at(i).toULongLong();
    // Time spent waiting for I/O (field 5) counts as idle too. For "cpu 100 0 50 800 50" idle is
    // 800 + 50 = 850 and the total 1000.
    sample->idle = fields.at(4).toULongLong() + (fields.size() > 5 ? fields.at(5).toULongLong() : 0);
    sample->total = total;
    return total > 0;
}

qint64 meminfoValue(const QByteArray &meminfo, const char *key)
{
    // Callers pass the key with its colon, so the colon searched next is the key's own. "MemFree:
    // 2048 kB" gives 2048; a key that is not there gives -1.
    const int at = meminfo.indexOf(key);
    if (at < 0)
        return -1;
    const int colon = meminfo.indexOf(':', at);
    const int end = meminfo.indexOf('\n', colon);
    return meminfo.mid(colon + 1, end - colon - 1).replace("kB", "").trimmed().toLongLong();
}

void copyText(char *target, const QByteArray &text)
{
    if (!target)
        return;
    // The target must hold kDnsTextSize bytes; a longer text is cut to leave room for the
    // terminator. A null target is allowed, so a caller may ask for one server alone.
    const int n = qMin(text.size(), UtilsHelper::kDnsTextSize - 1);
    std::memcpy(target, text.constData(), size_t(n));
    target[n] = '\0';
}

} // namespace

// --- Board paths -----------------------------------------------------------

QString UtilsHelper::panelRoot()
{
    // An empty result means that board paths are used as given, and "/" and "." count as unset.
    // Cleaning removes a trailing slash, so root + path has no doubled one. The environment is
    // read again at every call.
    QString root = QDir::cleanPath(qEnvironmentVariable("PANEL_ROOT"));
    if (root == QLatin1String("/") || root == QLatin1String("."))
        root.clear();
    return root;
}

QString UtilsHelper::boardPath(const QString &path)
{
    // A relative path is returned untouched, even under a root.
    const QString root = panelRoot();
    if (root.isEmpty() || !path.startsWith(QLatin1Char('/')))
        return path;
    // cleaned first, so "/etc/../.." cannot climb out of the root
    QString clean = QDir::cleanPath(path);
    // Each pass cuts one leading "/..": "/../../etc" becomes "/../etc" and then "/etc".
    while (clean == QLatin1String("/..") || clean.startsWith(QLatin1String("/../")))
        clean.remove(0, 3);
    if (clean.isEmpty() || clean == QLatin1String("/"))
        return root;
    // A path already below the root stays as it is, so mapping twice does no harm: with root
    // "/tmp/b", "/tmp/b/etc" is not turned into "/tmp/b/tmp/b/etc".
    if (startsWithFolder(clean, root))
        return clean;
    return root + clean;
}

QByteArray UtilsHelper::boardPathLocal8Bit(const QString &path)
{
    return QFile::encodeName(boardPath(path));
}

// --- Time ------------------------------------------------------------------

void UtilsHelper::sleep(int ms)
{
    if (ms > 0)
        QThread::msleep(ulong(ms));
}

// The next pause of a waiting loop, from the one before: starting at 0 it gives 1, 2, 4, 8, 16 and
// then stays at 20 ms. Passing 0 again makes the loop quick once more.
int UtilsHelper::getSleepTime(int previous)
{
    if (previous <= 0)
        return 1;
    return qMin(previous * 2, 20);
}

namespace {
// A host build's tests may start a program with its clock shifted
// (PANEL_TEST_CLOCK_OFFSET_MS, read only under PANEL_ROOT): a panel whose
// clock is off is how a time server's answer is seen to set it.
qint64 initialTestClockOffset()
{
    if (UtilsHelper::panelRoot().isEmpty())
        return 0;
    return qEnvironmentVariable("PANEL_TEST_CLOCK_OFFSET_MS").toLongLong();
}

// Filled while the program is loaded, so changing the variable later has no effect;
// setTestClockOffset is the way to change the value then. A missing or unreadable number counts as
// 0.
std::atomic<qint64> g_testClockOffsetMs{ initialTestClockOffset() };
}

// Relaxed order is enough because no other data is published along with the number.
void UtilsHelper::setTestClockOffset(qint64 ms) { g_testClockOffsetMs.store(ms, std::memory_order_relaxed); }
qint64 UtilsHelper::testClockOffset() { return g_testClockOffsetMs.load(std::memory_order_relaxed); }

QDateTime UtilsHelper::getCurrentDateTime()
{
    const qint64 offset = testClockOffset();
    const QDateTime now = QDateTime::currentDateTime();
    return offset == 0 ? now : now.addMSecs(offset);
}
// The date and the time are each taken from a fresh reading. Code that needs both should call
// getCurrentDateTime once, or it may pair the old day with the new time at midnight.
QDate UtilsHelper::getCurrentDate() { return getCurrentDateTime().date(); }
QTime UtilsHelper::getCurrentTime() { return getCurrentDateTime().time(); }

// Sets the system clock and then copies it to the hardware clock, in whole seconds. When the
// second command fails the result is -1 although the system clock has already changed.
int UtilsHelper::SetDateTime(QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return -1;
    const QString text = dateTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (!runCommand(QStringLiteral("date"), { QStringLiteral("-s"), text }).ok())
        return -1;
    return runCommand(QStringLiteral("hwclock"), { QStringLiteral("-w") }).ok() ? 0 : -1;
}

// --- Lamps and buzzer ------------------------------------------------------

void UtilsHelper::setCommLedStatus(bool on)
{
    // Called around every exchange of every polling thread: the LED file
    // stays open (a sysfs attribute takes each write at offset 0), so one
    // exchange costs two writes, not two opens, writes and closes. A board
    // without the LED is asked again at most once a second, and the root
    // (which only a test changes) is looked up at most once a second too:
    // the environment's lookup costs more than the rest of the call.
    static QMutex mutex;
    // These statics are shared by all calling threads and are touched with the mutex held.
    static QByteArray root;
    static int fd = -1;
    static QElapsedTimer lastTry;
    static QElapsedTimer lastRootCheck;
    QMutexLocker guard(&mutex);
    if (!lastRootCheck.isValid() || lastRootCheck.hasExpired(1000)) {
        lastRootCheck.start();
        const char *env = ::getenv("PANEL_ROOT");
        const char *currentRoot = env ? env : "";
        // A new root closes the old LED file and clears lastTry, so the file below the new root is
        // tried in this same call and not a second later.
        if (root != currentRoot) {
            root = currentRoot;
            if (fd >= 0)
                ::close(fd);
            fd = -1;
            lastTry.invalidate();
        }
    }
    if (fd < 0 && (!lastTry.isValid() || lastTry.hasExpired(1000))) {
        lastTry.start();
        fd = ::open(boardPathLocal8Bit(QStringLiteral("/sys/class/leds/comm/brightness")).constData(),
                    O_WRONLY | O_CLOEXEC);
    }
    if (fd < 0)
        return;
    const char value = on ? '1' : '0';
    // An interrupted or momentarily refused write keeps the descriptor, and that one change of the
    // LED is lost. Other errors close it, and the one-second limit above then governs the next
    // open.
    if (::pwrite(fd, &value, 1, 0) < 0 && errno != EINTR && errno != EAGAIN) {
        ::close(fd);   // the file went away: look for it again later
        fd = -1;
    }
}

void UtilsHelper::Beep(bool on)
{
    // The result is ignored: a board without a buzzer just stays silent.
    writeSmallFile(boardPath(QStringLiteral("/sys/class/leds/beep/brightness")), on ? "1" : "0");
}

int UtilsHelper::SetBacklight(int level)
{
    return writeLevel(QStringLiteral("/sys/class/backlight/panel/brightness"), level);
}

int UtilsHelper::EnableBeeper(int on)
{
    return writeSmallFile(boardPath(QStringLiteral("/sys/class/leds/beep/click_enable")), on ? "1" : "0") ? 0 : -1;
}

int UtilsHelper::SetVolume(int level)
{
    return writeLevel(QStringLiteral("/sys/class/sound/panel/volume"), level);
}

int UtilsHelper::calibrate(bool cursorVisible)
{
    Q_UNUSED(cursorVisible);
    return runCommand(QStringLiteral("ts_calibrate"), {}, kCalibrationTimeoutMs).ok() ? 0 : -1;
}

bool UtilsHelper::isTimeZoneName(const QString &zone)
{
    // Accepts "UTC", "UTC+8" and "UTC-3:30", but not "UTC+8:75" or a name with a line break at its
    // end. SetHMITimeZone relies on this, as it puts the text between quotes into a shell line.
    static const QRegularExpression pattern(QStringLiteral("\\AUTC([+-]\\d{1,2}(:[0-5]\\d)?)?\\z"));
    return pattern.match(zone).hasMatch();
}

int UtilsHelper::SetHMITimeZone(const QString &zone)
{
    if (!isTimeZoneName(zone))
        return -1;
    if (!replaceFile(boardPath(QStringLiteral("/etc/timezone")), "export TZ='" + zone.toLatin1() + "'\n"))
        return -1;
    // Changes the zone of the running process, once the file has been written; tzset makes the C
    // library read TZ again. Processes already running keep their own zone.
    qputenv("TZ", posixTimeZone(zone));
    ::tzset();
    return 0;
}

QByteArray UtilsHelper::posixTimeZone(const QString &zone)
{
    if (!isTimeZoneName(zone))
        return QByteArray();
    // The panel names a zone by its offset east of UTC ("UTC+8"); the C
    // library reads TZ the POSIX way, where the offset counts west: the
    // sign turns, and the name says the offset as the panel does.
    static const QRegularExpression form(QStringLiteral("\\AUTC([+-])(\\d{1,2})(?::(\\d\\d))?\\z"));
    const QRegularExpressionMatch m = form.match(zone);
    // The plain name "UTC" passes the first check but has no sign for this pattern to match.
    if (!m.hasMatch())
        return QByteArrayLiteral("UTC0");
    const QByteArray east = m.captured(1).toLatin1();
    const QByteArray hours = m.captured(2).toLatin1().rightJustified(2, '0');
    const QByteArray minutes = m.captured(3).toLatin1();
    // "UTC+8" becomes "<+08>-8" and "UTC-3:30" becomes "<-0330>3:30". The angle brackets are
    // needed because the name holds a sign and digits. Minutes of "00" are left out of the name
    // but stay in the offset: "UTC+5:00" gives "<+05>-5:00".
    const QByteArray name = "<" + east + hours + (minutes.isEmpty() || minutes == "00" ? QByteArray() : minutes) + ">";
    const QByteArray west = east == "+" ? "-" : "";
    return name + west + QByteArray::number(m.captured(2).toInt()) + (minutes.isEmpty() ? QByteArray() : ":" + minutes);
}

int UtilsHelper::Reboot()
{
    // Cached writes go to the disk before the system is told to go down.
    sync();
    return runCommand(QStringLiteral("reboot"), {}).ok() ? 0 : -1;
}

int UtilsHelper::Restore()
{
    sync();
    return runCommand(QStringLiteral("factory_restore"), {}).ok() ? 0 : -1;
}

int UtilsHelper::startGz()
{
    return runCommand(QStringLiteral("gz_test"), {}).ok() ? 0 : -1;
}

// --- Storage ---------------------------------------------------------------

QString UtilsHelper::HMIFunctionPath(int functionType)
{
    // The two export cases return a fixed text that has not gone through boardPath, unlike the
    // others. An unknown type gives an empty path, which callers have to test for.
    switch (functionType) {
    case HMIFunction_LocalLog:
        return boardPath(QStringLiteral("/home/velantra/log/LocalLog.db"));
    case HMIFunction_SdCardLog:
        // The flag decides here, not the mount table: a card that is mounted but not yet reported
        // through setMountedSdCardStatus still gives an empty path.
        return mountedSdCardStatus() ? boardPath(QStringLiteral("/mnt/sdcard/SDLog.db")) : QString();
    case HMIFunction_UDiskLog:
        return mountedUdiskStatus() ? boardPath(QStringLiteral("/mnt/udisk/UDiskLog.db")) : QString();
    case HMIFunction_OperationRecord:
        return boardPath(QStringLiteral("/home/velantra/log/OperationRecord.db"));
    case HMIFunction_PrintPages:
        return boardPath(QStringLiteral("/home/temp"));
    case HMIFunction_DataDirectory:
        return boardPath(QStringLiteral("/home/velantra/data"));
    case HMIFunction_DataRecordExport:
        return QStringLiteral("/DataRecord");
    case HMIFunction_SystemLog:
        return boardPath(QStringLiteral("/logs"));
    case HMIFunction_LogExport:
        return QStringLiteral("/LogRecord");
    default:
        return QString();
    }
}

int UtilsHelper::umountDisk(int functionType)
{
    QString mountPoint;
    if (functionType == HMIFunction_SdCardLog)
        mountPoint = boardPath(QLatin1String(kSdCardMount));
    else if (functionType == HMIFunction_UDiskLog)
        mountPoint = boardPath(QLatin1String(kUDiskMount));
    else
        return -1;
    // Flushing before the unmount gets pending log data onto the medium. The flag is cleared after
    // umount has succeeded, so a busy medium that stays mounted keeps its log path.
    sync();
    if (!runCommand(QStringLiteral("umount"), { mountPoint }).ok())
        return -1;
    if (functionType == HMIFunction_SdCardLog)
        setMountedSdCardStatus(false);
    else
        setMountedUdiskStatus(false);
    return 0;
}

// Judged by the path text alone: a path below the mount point counts even while no medium is
// mounted there.
bool UtilsHelper::isUDisk(const QString &path)
{
    return startsWithFolder(path, boardPath(QLatin1String(kUDiskMount)));
}

bool UtilsHelper::isSDCard(const QString &path)
{
    return startsWithFolder(path, boardPath(QLatin1String(kSdCardMount)));
}

int UtilsHelper::mountedSdCardStatus() { return g_sdCardMounted.load() ? 1 : 0; }
int UtilsHelper::mountedUdiskStatus() { return g_udiskMounted.load() ? 1 : 0; }
void UtilsHelper::setMountedSdCardStatus(bool mounted) { g_sdCardMounted.store(mounted); }
void UtilsHelper::setMountedUdiskStatus(bool mounted) { g_udiskMounted.store(mounted); }

// Asks the mount table at each call and leaves the flag unchanged; a caller that wants
// mountedSdCardStatus to agree has to set it.
bool UtilsHelper::checkMountedSdCard()
{
    return isInMountTable(boardPath(QLatin1String(kSdCardMount)));
}

bool UtilsHelper::checkMountedUdisk()
{
    return isInMountTable(boardPath(QLatin1String(kUDiskMount)));
}

QString UtilsHelper::removableDevName(int type)
{
    if (type == HMIFunction_UDiskLog)
        return QStringLiteral("USB");
    if (type == HMIFunction_SdCardLog)
        return QStringLiteral("SD Card");
    return QString();
}

int UtilsHelper::getRemovableDevPath(QList<RemovableDev> &devices, bool mountTableOnly)
{
    devices.clear();
    // The order here is the order of the result: the SD card comes before the USB disk.
    const struct { const char *mount; int type; bool flagged; } media[] = {
        { kSdCardMount, HMIFunction_SdCardLog, mountedSdCardStatus() != 0 },
        { kUDiskMount, HMIFunction_UDiskLog, mountedUdiskStatus() != 0 },
    };
    for (const auto &m : media) {
        const QString mountPath = boardPath(QLatin1String(m.mount));
        const QString device = mountedDevice(mountPath);
        // A medium missing from the table is still listed when its flag is set and the caller did
        // not ask for the table alone; its devPath is then empty, so test that before using it.
        if (device.isEmpty() && (mountTableOnly || !m.flagged))
            continue;
        RemovableDev dev;
        dev.devPath = device;
        dev.mountPath = mountPath;
        dev.type = m.type;
        dev.name = removableDevName(m.type);
        devices.append(dev);
    }
    return devices.size();
}

int UtilsHelper::getUsbDevInfo(QList<RemovableDev> &devices)
{
    devices.clear();
    // One block per device, fields "I: Bus=0003 ...", "N: Name=\"...\"",
    // "H: Handlers=sysrq kbd event3 leds", blocks apart by an empty line.
    QFile table(boardPath(QStringLiteral("/proc/bus/input/devices")));
    if (!table.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> lines = table.readAll().split('\n');
    bool usb = false;
    QString name;
    QStringList handlers;
    // Closes one block: adds the device if the collected fields fit, then clears them so that
    // nothing leaks into the next block.
    const auto takeBlock = [&] {
        QString event;
        for (const QString &handler : qAsConst(handlers)) {
            bool number = false;
            if (handler.startsWith(QLatin1String("event")))
                handler.mid(5).toUInt(&number);
            // "event3" counts because "3" is a number. If a block lists more than one such
            // handler, the last one is taken.
            if (number)
                event = handler;
        }
        // All three are required: the USB bus, the kbd handler and an event node to read from. A
        // keyboard on another bus is left out, as is a USB device without the kbd handler.
        if (usb && handlers.contains(QLatin1String("kbd")) && !event.isEmpty()) {
            RemovableDev dev;
            dev.type = kUsbInputDevice;
            dev.name = name;
            dev.devPath = QStringLiteral("/dev/input/") + event;
            devices.append(dev);
        }
        usb = false;
        name.clear();
        handlers.clear();
    };
    for (const QByteArray &raw : lines) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty()) {
            takeBlock();
        } else if (line.startsWith("I:")) {
            // Bus type 3 is USB in the kernel's input layer.
            usb = line.contains("Bus=0003");
        } else if (line.startsWith("N: Name=")) {
            name = QString::fromLocal8Bit(line.mid(8)).remove(QLatin1Char('"'));
        } else if (line.startsWith("H: Handlers=")) {
            handlers = QString::fromLatin1(line.mid(12)).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        }
    }
    // Takes a last block that has no empty line after it. When there was one, the fields are
    // already clear and this adds nothing.
    takeBlock();
    return devices.size();
}

// --- Measures and housekeeping ---------------------------------------------

int UtilsHelper::cpuUsage()
{
    static QMutex mutex;
    static CpuSample previous;
    CpuSample now;
    if (!readCpuSample(&now))
        return -1;
    QMutexLocker guard(&mutex);
    // The load is measured since the previous call by any thread, so two regular callers shorten
    // each other's span. The first call compares with zeros and gives the average since the system
    // started. Example: total from 1000 to 1200 and idle from 850 to 1000 give (200 - 150) * 100 /
    // 200 = 25.
    const quint64 total = now.total - previous.total;
    const quint64 idle = now.idle - previous.idle;
    previous = now;
    // Two calls within one tick give a total of 0, which must not be divided by. An idle counter
    // that stepped back wraps to a huge number and is caught by the second test.
    if (total == 0 || idle > total)
        return 0;
    return int((total - idle) * 100 / total);
}

int UtilsHelper::memoryUsage(bool includeCache)
{
    const QByteArray meminfo = readSmallFile(QStringLiteral("/proc/meminfo"));
    const qint64 total = meminfoValue(meminfo, "MemTotal:");
    // With includeCache the page cache counts as used memory; without it, memory the kernel could
    // reclaim counts as free. For 1000 in total, 200 free and 600 available the results are 80 and
    // 40.
    const qint64 unused = meminfoValue(meminfo, includeCache ? "MemFree:" : "MemAvailable:");
    if (total <= 0 || unused < 0)
        return -1;
    return int((total - unused) * 100 / total);
}

int UtilsHelper::FlashUsage()
{
    // Measures the file system that holds /home, not the size of that folder.
    const QStorageInfo storage(boardPath(QStringLiteral("/home")));
    if (!storage.isValid() || storage.bytesTotal() <= 0)
        return -1;
    // bytesFree includes blocks reserved for the superuser, so an ordinary program may run out of
    // space before this reads 100.
    return int((storage.bytesTotal() - storage.bytesFree()) * 100 / storage.bytesTotal());
}

qint64 UtilsHelper::uptime()
{
    const QByteArray text = readSmallFile(QStringLiteral("/proc/uptime"));
    bool ok = false;
    // The first number of the line is the uptime in seconds; its fraction is cut, so "5025.47 ..."
    // gives 5025.
    const double seconds = text.split(' ').value(0).toDouble(&ok);
    return ok ? qint64(seconds) : -1;
}

int UtilsHelper::rtcVoltage()
{
    const QByteArray text = readSmallFile(boardPath(QStringLiteral("/sys/class/rtc/rtc0/battery_voltage")));
    bool ok = false;
    const int mv = text.trimmed().toInt(&ok);
    return ok ? mv : -1;
}

qint64 UtilsHelper::flashCapacity()
{
    const QStorageInfo storage(boardPath(QStringLiteral("/home")));
    return storage.isValid() ? storage.bytesTotal() : -1;
}

void UtilsHelper::sync()
{
    // Reports this whole-disk sync to FileSync's count. dropCaches calls the system function
    // directly and so is not counted.
    FileSync::countWholeDiskSync();
    ::sync();
}

void UtilsHelper::dropCaches(int level)
{
#ifdef PANEL_HOST_BUILD
    // a PC's page cache is not ours to drop
    if (panelRoot().isEmpty())
        return;
#endif
    ::sync();
    // The sync comes first because the kernel drops clean pages alone; pages not yet written would
    // stay in memory.
    writeSmallFile(boardPath(QStringLiteral("/proc/sys/vm/drop_caches")), QByteArray::number(level));
}

void UtilsHelper::cleanUpMemoryFragments()
{
    // Hands free heap memory of this process back to the system. Blocks in use do not move, so
    // pointers stay valid.
    malloc_trim(0);
}

// --- Shared memory ---------------------------------------------------------

int UtilsHelper::create_sharememory(int mode)
{
    Q_UNUSED(mode);
    const key_t key = shareMemoryKey();
    if (key == key_t(-1))
        return -1;
    // The panel's own user only: the record steers the supervisor's watch of the runtime.
    return shmget(key, kShareMemorySize, IPC_CREAT | IPC_EXCL | 0600);
}

int UtilsHelper::get_sharememory()
{
    const key_t key = shareMemoryKey();
    if (key == key_t(-1))
        return -1;
    return shmget(key, kShareMemorySize, 0600);
}

void UtilsHelper::destroy_sharememory(int id)
{
    // A negative id from a failed create or get is ignored. The segment is marked for removal and
    // goes away once the last process has detached from it.
    if (id >= 0)
        shmctl(id, IPC_RMID, nullptr);
}

// --- Network ---------------------------------------------------------------

int UtilsHelper::GetNetConfig(const char *ifname, unsigned char *mac6, unsigned char *ip4,
                              unsigned char *mask4, unsigned char *gw4)
{
    // The name and its terminator must fit into ifr_name, which leaves at most 15 characters.
    if (!ifname || std::strlen(ifname) >= IFNAMSIZ)
        return -1;
#ifdef PANEL_HOST_BUILD
    if (readHostLease(ifname, mac6, ip4, mask4, gw4))
        return 0;
#endif
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    struct ifreq req;
    std::memset(&req, 0, sizeof req);
    std::strncpy(req.ifr_name, ifname, IFNAMSIZ - 1);
    int result = 0;
    // Any of the four targets may be null and is then skipped. One failed query turns the result
    // into -1, but the others are still made and their values filled in.
    if (mac6) {
        if (::ioctl(fd, SIOCGIFHWADDR, &req) == 0)
            std::memcpy(mac6, req.ifr_hwaddr.sa_data, 6);
        else
            result = -1;
    }
    // The answers share one union inside req, so each must be copied out before the next request
    // overwrites it. The name lies outside that union and stays valid for all of them.
    auto address = [&](unsigned long request, unsigned char *out) {
        if (!out)
            return;
        if (::ioctl(fd, request, &req) == 0) {
            const auto *in = reinterpret_cast<const struct sockaddr_in *>(&req.ifr_addr);
            std::memcpy(out, &in->sin_addr.s_addr, 4);
        } else {
            std::memset(out, 0, 4);
            result = -1;
        }
    };
    address(SIOCGIFADDR, ip4);
    address(SIOCGIFNETMASK, mask4);
    ::close(fd);
    if (gw4) {
        // No default route leaves zeros here and does not count as a failure.
        std::memset(gw4, 0, 4);
        const QList<QByteArray> lines = readSmallFile(QStringLiteral("/proc/net/route")).split('\n');
        for (const QByteArray &line : lines) {
            const QList<QByteArray> f = line.simplified().split(' ');
            // A destination of all zeros marks the default route; the first one listed for this
            // interface is used. On a little-endian board the gateway text "0101A8C0" lies in
            // memory as C0 A8 01 01, which is 192.168.1.1.
            if (f.size() >= 3 && f.at(0) == ifname && f.at(1) == "00000000") {
                bool ok = false;
                const quint32 gw = f.at(2).toUInt(&ok, 16); // kernel order, as in s_addr
                if (ok)
                    std::memcpy(gw4, &gw, 4);
                break;
            }
        }
    }
    return result;
}

int UtilsHelper::GetDNS(char *dns1, char *dns2)
{
    // Both texts are emptied first, so an entry that is not found reads as an empty string even
    // though the result is 0.
    copyText(dns1, QByteArray());
    copyText(dns2, QByteArray());
    QFile file(boardPath(QStringLiteral("/etc/resolv.conf")));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    int found = 0;
    while (!file.atEnd() && found < 2) {
        const QList<QByteArray> f = file.readLine(512).simplified().split(' ');
        // The first nameserver line goes to dns1 and the second to dns2; the loop then stops, so
        // further ones are not read.
        if (f.size() >= 2 && f.at(0) == "nameserver")
            copyText(found++ == 0 ? dns1 : dns2, f.at(1));
    }
    return 0;
}

bool UtilsHelper::isIPv4Address(const QString &text)
{
    // The alternatives cover 250 to 255, 200 to 249 and 0 to 199, so "256" fails. \z also refuses
    // a line break at the end, which the functions that write these texts into settings files
    // depend on.
    static const QRegularExpression pattern(QStringLiteral(
        "\\A(?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.){3}(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\z"));
    return pattern.match(text).hasMatch();
}

int UtilsHelper::SetStaticIP(const QString &ip, const QString &mask, const QString &gateway, bool secondPort)
{
    // All three texts are checked before anything is touched, so bad input leaves both the file
    // and the interface as they were.
    if (!isIPv4Address(ip) || !isIPv4Address(mask) || !isIPv4Address(gateway))
        return -1;
    // The same KEY=value lines that GetNetCfgValue can read back.
    const QByteArray conf = "BOOTPROTO=static\nIPADDR=" + ip.toLatin1() + "\nNETMASK=" + mask.toLatin1()
        + "\nGATEWAY=" + gateway.toLatin1() + "\n";
    if (!replaceFile(netConfPath(secondPort), conf))
        return -1;
    const QString eth = interfaceName(secondPort);
    // The interface gets its address before the route is added, because the kernel accepts a
    // gateway once it can be reached through a configured network.
    if (!runCommand(QStringLiteral("ifconfig"), { eth, ip, QStringLiteral("netmask"), mask, QStringLiteral("up") }).ok())
        return -1;
    // The result is ignored since there may be no default route yet. Without this step an old
    // gateway could stay in force beside the new one.
    runCommand(QStringLiteral("route"), { QStringLiteral("del"), QStringLiteral("default"), eth });
    if (!runCommand(QStringLiteral("route"), { QStringLiteral("add"), QStringLiteral("default"), QStringLiteral("gw"),
                                               gateway, eth }).ok())
        return -1;
    FileSync::syncFile(netConfPath(secondPort));
    return 0;
}

int UtilsHelper::SetAutoIP(bool secondPort)
{
    if (!replaceFile(netConfPath(secondPort), "BOOTPROTO=dhcp\n"))
        return -1;
    const QString eth = interfaceName(secondPort);
    // With -n udhcpc gives up when no server answers, and with -q it ends after getting a lease,
    // so the command returns either way. Without a lease the result is -1, but the file already
    // says dhcp.
    if (!runCommand(QStringLiteral("udhcpc"), { QStringLiteral("-i"), eth, QStringLiteral("-n"), QStringLiteral("-q") }).ok())
        return -1;
    FileSync::syncFile(netConfPath(secondPort));
    return 0;
}

int UtilsHelper::SetIPAddress(const QString &mode, const QString &ip, const QString &mask, const QString &gateway,
                              bool secondPort)
{
    // "1" selects DHCP and ignores the address texts. Any other mode, an empty one included, is
    // treated as static and needs three valid addresses.
    if (mode == QLatin1String("1"))
        return SetAutoIP(secondPort);
    return SetStaticIP(ip, mask, gateway, secondPort);
}

int UtilsHelper::GetNetCfgValue(const char *config, const char *key, char *value, int valueSize)
{
    // Emptied before the arguments are checked, so a caller that ignores the result still finds a
    // terminated string.
    if (value && valueSize > 0)
        value[0] = '\0';
    if (!config || !key || !*key || !value || valueSize <= 0)
        return -1;
    const QByteArray name(key);
    const QList<QByteArray> lines = QByteArray(config).split('\n');
    for (const QByteArray &line : lines) {
        const QByteArray trimmed = line.trimmed();
        const int equals = trimmed.indexOf('=');
        if (equals <= 0 || trimmed.left(equals).trimmed() != name)
            continue;
        const QByteArray found = trimmed.mid(equals + 1).trimmed();
        const int n = qMin(found.size(), valueSize - 1);
        std::memcpy(value, found.constData(), size_t(n));
        value[n] = '\0';
        return 0;
    }
    return -1;
}

int UtilsHelper::SetDNS(int mode, const QString &dns1, const QString &dns2)
{
    const QString path = boardPath(QStringLiteral("/etc/resolv.conf"));
    if (mode != 1) {
        // The DHCP client writes its own resolver file.
        return ::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT ? 0 : -1;
    }
    QByteArray text;
    // dns1 is written first, which is the order GetDNS reads them in. An empty text is skipped, so
    // two empty ones give an empty file and still succeed.
    for (const QString &server : { dns1, dns2 }) {
        if (server.isEmpty())
            continue;
        // A line break in a text would add resolver lines of its own.
        if (!isIPv4Address(server))
            return -1;
        text += "nameserver " + server.toLatin1() + '\n';
    }
    if (!replaceFile(path, text))
        return -1;
    FileSync::syncFile(path);
    return 0;
}

bool UtilsHelper::judgeSubnetMask(const QString &mask)
{
    quint32 m = 0;
    if (!ipv4Number(mask, &m) || m == 0 || m == 0xFFFFFFFFu)
        return false;
    const quint32 hostBits = ~m;
    return (hostBits & (hostBits + 1)) == 0;   // ones from the top, then zeros
}

bool UtilsHelper::judgeGateWay(const QString &ip, const QString &mask, const QString &gateway)
{
    quint32 address = 0, m = 0, gw = 0;
    if (!ipv4Number(ip, &address) || !ipv4Number(gateway, &gw) || !judgeSubnetMask(mask) || !ipv4Number(mask, &m))
        return false;
    const quint32 host = gw & ~m;
    return (gw & m) == (address & m) && gw != address && host != 0 && host != ~m;
}

int UtilsHelper::GetIotLinkMod()
{
    const QSettings settings(iotIniPath(), QSettings::IniFormat);
    bool ok = false;
    const int mode = settings.value(QStringLiteral("LinkMode")).toInt(&ok);
    // A missing entry, a text that is no number and a number outside 1 to 3 all give -1.
    return ok && mode >= 1 && mode <= 3 ? mode : -1;
}

int UtilsHelper::SetIotLinkMod(int mode)
{
    if (mode < 1 || mode > 3)
        return -1;
    const QString own = iotIniPath();
    const QString board = boardPath(QStringLiteral("/etc/iot.ini"));
    // Both files are attempted even if the first write fails, because the second write stands
    // before the && below. The result is 0 when every attempted write succeeded.
    bool stored = writeIniValue(own, QStringLiteral("LinkMode"), mode);
    // The module itself reads the board's file.
    if (QFileInfo(own) != QFileInfo(board))
        stored = writeIniValue(board, QStringLiteral("LinkMode"), mode) && stored;
    return stored ? 0 : -1;
}

// --- Settings files ----------------------------------------------------------

bool UtilsHelper::checkAndRepairRuntimeIniFile(const QString &projectFolder)
{
    const QString path = projectFolder + QStringLiteral("/runtime.ini");
    const QFileInfo info(path);
    // Usable means present, not empty and readable as an INI file; the cheap tests come first.
    bool usable = info.exists() && info.size() > 0;
    if (usable) {
        QSettings settings(path, QSettings::IniFormat);
        usable = settings.status() == QSettings::NoError;
    }
    if (usable)
        return true;
    QFile backup(path + QStringLiteral(".bk"));
    // Without a backup that has content nothing is changed, and the result says merely whether
    // runtime.ini exists.
    if (!backup.open(QIODevice::ReadOnly) || backup.size() == 0)
        return info.exists();
    qWarning().noquote() << "runtime.ini of" << projectFolder << "is damaged: restored from runtime.ini.bk";
    if (!replaceFile(path, backup.readAll()))
        return false;
    FileSync::syncFile(path);
    return true;
}

bool UtilsHelper::setNTP(bool on)
{
    // Goes to the one file iotIniPath picks; unlike SetIotLinkMod it makes no second copy in the
    // board's file.
    return writeIniValue(iotIniPath(), QStringLiteral("NTP"), on);
}

bool UtilsHelper::installFromProject(const QString &source, const QString &target)
{
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = file.readAll();
    // readAll returns what it got even after an error, so without this test a half-read source
    // could replace a good target. An empty source is valid and gives an empty target.
    if (file.error() != QFileDevice::NoError)
        return false;
    return replaceFile(target, content);
}

// --- Identity ----------------------------------------------------------------

namespace {

constexpr char kIdentityFile[] = "/etc/device.identif";
constexpr char kIdentityStore[] = "/boot/device.identif";

bool readIdentity(const char *boardFile, DeviceIdentify &record)
{
    QFile file(UtilsHelper::boardPath(QLatin1String(boardFile)));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // One byte more than a record: a longer file is no record either.
    return DeviceIdentify::fromBytes(file.read(DeviceIdentify::kRecordBytes + 1), &record);
}

} // namespace

bool UtilsHelper::getDeviceIdentify(DeviceIdentify &record, bool fromBoard)
{
    // A record found in the store is also copied to the working file, so later calls without
    // fromBoard see the same one. The copy's result is ignored because the caller already has its
    // record. If the store gives none, the working file is read instead.
    if (fromBoard && readIdentity(kIdentityStore, record)) {
        replaceFile(boardPath(QLatin1String(kIdentityFile)), record.toBytes());
        return true;
    }
    return readIdentity(kIdentityFile, record);
}

bool UtilsHelper::setDeviceIdentify(const DeviceIdentify &record)
{
    const QByteArray bytes = record.toBytes();
    // The store is written first, and if that fails the working file is left alone. If the second
    // write fails the result is false although the store already holds the new record.
    const bool stored = replaceFile(boardPath(QLatin1String(kIdentityStore)), bytes)
        && replaceFile(boardPath(QLatin1String(kIdentityFile)), bytes);
    if (stored) {
        FileSync::syncFile(boardPath(QLatin1String(kIdentityStore)));
        FileSync::syncFile(boardPath(QLatin1String(kIdentityFile)));
    }
    return stored;
}

bool UtilsHelper::isNewRamFileSystem()
{
    return QFile::exists(boardPath(QStringLiteral("/etc/HMI_NEWFS")));
}

bool UtilsHelper::getVersion(const QString &programPath, LongVersionInfo *version)
{
    static const QByteArray open("<hmi version data>");
    static const QByteArray close("</hmi version data>");
    static const QRegularExpression form(QStringLiteral("^(\\d{1,3})\\.(\\d{1,2})\\.(\\d{1,3})\\.(\\d{1,3})(-\\d{1,3})?$"));
    QFile file(programPath);
    if (!version || !file.open(QIODevice::ReadOnly))
        return false;
    // Read in blocks that overlap by a tag's length, so a tag across two
    // blocks is still found; a program is too large to read whole.
    constexpr qint64 kBlock = 1 << 20;
    const int overlap = open.size() + close.size() + 32;
    QByteArray block;
    while (!file.atEnd()) {
        block = block.right(overlap) + file.read(kBlock);
        for (int at = block.indexOf(open); at >= 0; at = block.indexOf(open, at + 1)) {
            const int begin = at + open.size();
            const int end = block.indexOf(close, begin);
            // The closing tag may still be in the part not read yet; the overlap brings this place
            // up again with the next block.
            if (end < 0)
                break;
            const QRegularExpressionMatch match = form.match(QString::fromLatin1(block.mid(begin, end - begin)));
            // Tags around anything but a version do not end the search; it goes on one byte after
            // this opening tag.
            if (!match.hasMatch())
                continue;
            LongVersionInfo read;
            read.major = quint16(match.captured(1).toUInt());
            read.minor = quint16(match.captured(2).toUInt());
            read.third = quint16(match.captured(3).toUInt());
            read.build = quint16(match.captured(4).toUInt());
            *version = read;
            // The first valid version wins. When none is found, *version keeps what the caller had
            // in it.
            return true;
        }
    }
    return false;
}

void UtilsHelper::Init()
{
    // The board's devices (backlight, buzzer, leds) are opened per call.
}

void UtilsHelper::Uninit()
{
    // Silences a buzzer that was still on when the program began to end.
    Beep(false);
}

// --- Texts -----------------------------------------------------------------

QString UtilsHelper::versionToString(const LongVersionInfo &v)
{
    QString text = newVersionToString(v, true);
    if (v.extra != 0)
        text += QStringLiteral("-%1").arg(v.extra);
    return text;
}

QString UtilsHelper::newVersionToString(const LongVersionInfo &v, bool withBuild)
{
    QString text = QStringLiteral("%1.%2.%3").arg(v.major).arg(v.minor).arg(v.third);
    if (withBuild)
        text += QStringLiteral(".%1").arg(v.build);
    return text;
}

QString UtilsHelper::newVersionToString(const ShortVersionInfo &v, bool withBuild)
{
    // Goes through the long form so that both kinds of version share one text format. The
    // accessors unpack the bytes, above all the minor number, which is spread over two of them;
    // extra stays 0 and is not shown.
    LongVersionInfo l;
    l.major = quint16(v.majorNumber());
    l.minor = quint16(v.minorNumber());
    l.third = quint16(v.thirdNumber());
    l.build = quint16(v.buildNumber());
    return newVersionToString(l, withBuild);
}

QTextCodec *UtilsHelper::getTextCodec(const char *name)
{
    // An unknown name gives null as well. The codec belongs to Qt and must not be deleted by the
    // caller.
    return name ? QTextCodec::codecForName(name) : nullptr;
}
