/*
 * Answers questions about the panel's disk, memory and time zone, removes folders and hands a logo
 * to a flashing command. Folder and logo paths go through boardPath() first, while /proc/meminfo
 * is read as it stands. Failures mostly come back as a plain 0, so a caller cannot tell an
 * unreadable file system from a full one.
 */
#include "UtilsHelper.h"

#include "CommandRunner.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>


#include <atomic>
#include <sys/statvfs.h>

namespace {

// Negative means no override; 0 is a valid override, so a full disk can be simulated.
std::atomic<qint64> g_freeSpaceForTest{ -1 };

qint64 filesBelow(const QString &folder)
{
    qint64 sum = 0;
    // Links are neither counted nor followed, so a link cycle cannot trap the walk. A missing
    // folder sums to 0.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        sum += it.fileInfo().size();
    }
    return sum;
}

} // namespace

qint64 UtilsHelper::freeSpace(int spaceKind)
{
    const qint64 forTest = g_freeSpaceForTest.load();
    if (forTest >= 0)
        return forTest;
    // The firmware replaces the program folder; a project lands in the
    // project folder. Both are asked of the file system that holds them.
    QString folder = boardPath(spaceKind == 0 ? QStringLiteral("/home/velantra") : QStringLiteral("/home/velantra/default"));
    // statvfs() needs an existing path, so this climbs to the nearest existing parent. The root is
    // its own parent, which ends the loop.
    while (!folder.isEmpty() && !QFileInfo::exists(folder))
        folder = QFileInfo(folder).absolutePath() == folder ? QString() : QFileInfo(folder).absolutePath();
    struct statvfs st {};
    if (folder.isEmpty() || ::statvfs(QFile::encodeName(folder).constData(), &st) != 0)
        return 0;
    // KiB that unprivileged users may still fill; multiplying before dividing keeps block sizes
    // below 1024 from rounding to 0.
    return qint64(st.f_bavail) * qint64(st.f_frsize) / 1024;
}

void UtilsHelper::setFreeSpaceForTest(qint64 kib)
{
    g_freeSpaceForTest = kib;
}

qint64 UtilsHelper::memoryFree()
{
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (!meminfo.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : meminfo.readAll().split('\n')) {
        // "MemAvailable:   51200 kB" loses its 13-character label, and the first word left gives
        // 51200, in kB.
        if (line.startsWith("MemAvailable:"))
            return line.mid(13).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

qint64 UtilsHelper::getDirSize(const QString &folder)
{
    return filesBelow(boardPath(folder));
}

qint64 UtilsHelper::dirFileByteSize(const QString &folder)
{
    return filesBelow(boardPath(folder));
}

bool UtilsHelper::removeDir(const QString &folder)
{
    QDir dir(boardPath(folder));
    // A folder that is already gone counts as removed.
    return !dir.exists() || dir.removeRecursively();
}

int UtilsHelper::zoneOffsetSeconds(const QString &zone)
{
    // East of UTC is positive, as the panel's settings write it; never read
    // as a POSIX TZ text, which counts west.
    static const QRegularExpression form(QStringLiteral("^\\s*UTC\\s*([+-])\\s*(\\d{1,2}):(\\d{2})\\s*$"));
    const QRegularExpressionMatch m = form.match(zone);
    if (!m.hasMatch())
        return 0;
    const int hours = m.captured(2).toInt();
    const int minutes = m.captured(3).toInt();
    if (hours > 14 || minutes > 59)
        return 0;
    // "UTC-03:30" gives 3 * 3600 + 30 * 60 = 12600, returned as -12600. Text that does not parse
    // gives 0, the same as UTC itself.
    const int seconds = hours * 3600 + minutes * 60;
    return m.captured(1) == QLatin1String("-") ? -seconds : seconds;
}

int UtilsHelper::FlashLogo(const QString &logoFile)
{
    return runCommand(QStringLiteral("flash_logo"), { boardPath(logoFile) }).ok() ? 0 : -1;
}
