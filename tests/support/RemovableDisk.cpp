/*
 * Plays a removable disk either by editing files under the test's root or by real mounts made with
 * external programs. A non-empty m_device means inserted: insert(), swap() and insertImage() set
 * it, pull() clears it, and the destructor pulls a disk that is still in. m_loopMounted and
 * m_readOnly remember the real mounts, so that pull() knows what to unmount. On insertion the
 * mount table is settled before the device node appears.
 */
#include "RemovableDisk.h"

#include "PanelRootDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <unistd.h>

namespace {

// Returns the program's exit code, or -1 when it did not start, crashed or ran past 30 seconds.
// Standard error is merged into `output`, so a refusal's reason can be logged.
int run(const QString &program, const QStringList &arguments, QString *output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

// The root is kept by reference and must outlive the disk, since the destructor still resolves
// paths through it.
RemovableDisk::RemovableDisk(const PanelRootDir &root, Kind kind)
    : m_root(root), m_kind(kind)
{
}

RemovableDisk::~RemovableDisk()
{
    if (isInserted())
        pull();
}

QString RemovableDisk::defaultDevice() const
{
    return m_kind == UsbDisk ? QStringLiteral("/dev/sda1") : QStringLiteral("/dev/mmcblk1p1");
}

QString RemovableDisk::mountPoint() const
{
    return QDir::cleanPath(m_root.filePath(m_kind == UsbDisk ? QStringLiteral("/mnt/udisk") : QStringLiteral("/mnt/sdcard")));
}

QString RemovableDisk::filePath(const QString &relative) const
{
    return QDir(mountPoint()).filePath(relative);
}

bool RemovableDisk::writeMountTable(const QString &device)
{
    // The root's table holds the lines of every disk inserted there: this
    // disk's line is replaced (or removed when `device` is empty).
    const QString table = m_root.filePath(QStringLiteral("/proc/mounts"));
    QDir().mkpath(QFileInfo(table).absolutePath());
    QStringList lines;
    QFile in(table);
    if (in.open(QIODevice::ReadOnly)) {
        for (const QString &line : QString::fromLocal8Bit(in.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // Field 1, counted from zero, is the mount point: "/mnt/udisk" in "/dev/sda1
            // /mnt/udisk vfat", with the root's path in front. Comparing it keeps the line of an
            // SD card when the USB disk changes.
            if (line.section(QLatin1Char(' '), 1, 1) != mountPoint())
                lines << line;
        }
        in.close();
    }
    if (!device.isEmpty())
        lines << QStringLiteral("%1 %2 vfat rw,relatime 0 0").arg(device, mountPoint());
    // Written beside the table and then moved into place, so that a reader never meets a
    // half-written one.
    QFile out(table + QStringLiteral(".new"));
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toLocal8Bit());
    out.close();
    // QFile::rename() does not overwrite, so the old table has to go first; a table that never
    // existed is no failure.
    return QFile::remove(table) || !QFile::exists(table) ? QFile::rename(out.fileName(), table) : false;
}

bool RemovableDisk::touchDeviceNode(const QString &device, bool present)
{
    const QString node = m_root.filePath(device);
    // A node that is already gone counts as removed. The node made below is a plain empty file.
    if (!present)
        return QFile::remove(node) || !QFile::exists(node);
    QDir().mkpath(QFileInfo(node).absolutePath());
    QFile file(node);
    return file.open(QIODevice::WriteOnly);
}

bool RemovableDisk::insert(const QString &device)
{
    const QString name = device.isEmpty() ? defaultDevice() : device;
    if (!QDir().mkpath(mountPoint()) || !writeMountTable(name))
        return false;
    // Set before the node is made, so that pull() cleans up the mount line even if making the node
    // fails.
    m_device = name;
    // Last: the watch wakes on "/dev" and finds the table ready.
    return touchDeviceNode(name, true);
}

bool RemovableDisk::pull()
{
    if (!isInserted())
        return true;
    // The read-only file system lies on top of the mount folder and must come off first: otherwise
    // the umount below would remove that layer and leave the image mounted.
    bool ok = setReadOnly(false);
    if (m_loopMounted) {
        ok = run(QStringLiteral("umount"), { mountPoint() }) == 0;
        m_loopMounted = false;
    } else {
        ok = writeMountTable(QString());
    }
    ok = touchDeviceNode(m_device, false) && ok;
    m_device.clear();
    return ok;
}

bool RemovableDisk::swap(const QString &device)
{
    const QString old = m_device;
    // If the table can't be written, the old device stays the inserted one and its node is
    // untouched.
    if (!writeMountTable(device))
        return false;
    m_device = device;
    touchDeviceNode(old, false);
    return touchDeviceNode(device, true);
}

QString RemovableDisk::imageUnavailable()
{
    if (QStandardPaths::findExecutable(QStringLiteral("mkfs.vfat")).isEmpty())
        return QStringLiteral("mkfs.vfat is not installed (dosfstools)");
    QFile filesystems(QStringLiteral("/proc/filesystems"));
    if (!filesystems.open(QIODevice::ReadOnly) || !filesystems.readAll().contains("vfat"))
        return QStringLiteral("this kernel offers no vfat file system (no module in this container)");
    if (!QFileInfo::exists(QStringLiteral("/dev/loop-control")))
        return QStringLiteral("no loop devices here");
    if (::geteuid() != 0)
        return QStringLiteral("mounting a FAT image needs root");
    return QString();
}

bool RemovableDisk::insertImage(int megabytes)
{
    if (!imageUnavailable().isEmpty())
        return false;
    m_image = m_root.filePath(QStringLiteral("/tmp/disk.img"));
    QDir().mkpath(QFileInfo(m_image).absolutePath());
    QFile image(m_image);
    // Megabytes become bytes by the shift: 16 gives 16777216. Widening to qint64 first keeps sizes
    // of 2048 and more from overflowing an int.
    if (!image.open(QIODevice::WriteOnly) || !image.resize(qint64(megabytes) << 20))
        return false;
    image.close();
    if (run(QStringLiteral("mkfs.vfat"), { m_image }) != 0 || !QDir().mkpath(mountPoint()))
        return false;
    QString output;
    if (run(QStringLiteral("mount"), { QStringLiteral("-o"), QStringLiteral("loop"), m_image, mountPoint() }, &output) != 0) {
        qWarning("loop mount refused: %s", qPrintable(output));
        return false;
    }
    // Makes pull() unmount the folder instead of rewriting the mount table.
    m_loopMounted = true;
    // The kernel's table names the loop device; the root has no table of its own.
    QFile::remove(m_root.filePath(QStringLiteral("/proc/mounts")));
    // Any non-empty name makes isInserted() true, and with it the destructor unmounts the image.
    m_device = QStringLiteral("/dev/loop");
    return touchDeviceNode(QStringLiteral("/dev/sdz1"), true);
}

// Asking for the present state does nothing, so mounts never stack up. While read-only, the folder
// looks empty; the disk's files show again after the umount. m_readOnly changes only on success,
// so a failed call can be repeated.
bool RemovableDisk::setReadOnly(bool readOnly)
{
    // Permission bits hold no process of root back: a read-only file system
    // over the mount folder does.
    if (readOnly == m_readOnly)
        return true;
    const int result = readOnly ? run(QStringLiteral("mount"), { QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                                                 QStringLiteral("-o"), QStringLiteral("ro,size=1m"),
                                                                 QStringLiteral("tmpfs"), mountPoint() })
                                : run(QStringLiteral("umount"), { mountPoint() });
    if (result != 0)
        return false;
    m_readOnly = readOnly;
    return true;
}
