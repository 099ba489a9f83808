/*
 * Stamps an exported file and then the folders above it with the panel's clock shifted by its zone
 * offset. The path decides how far the walk goes: to just below the mount point on a medium, up to
 * and including the export root on flash, or no further than the path itself. One lock covers
 * reading the clock and the whole walk, so concurrent exports do not mix their stamps on shared
 * folders.
 */
#include "ExportFileTime.h"

#include "UtilsHelper.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

QMutex &stampLock()
{
    static QMutex lock;
    return lock;
}

bool stampPath(const QString &path, qint64 seconds)
{
    struct timespec times[2];
    times[0].tv_sec = static_cast<time_t>(seconds);
    times[0].tv_nsec = 0;
    times[1] = times[0];
    // A link on a medium is stamped itself, never what it points at.
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

bool isMountPoint(const QString &folder)
{
    return folder == QDir::cleanPath(UtilsHelper::boardPath(QStringLiteral("/mnt/udisk")))
        || folder == QDir::cleanPath(UtilsHelper::boardPath(QStringLiteral("/mnt/sdcard")));
}

bool isOnMedium(const QString &path)
{
    return UtilsHelper::isUDisk(path) || UtilsHelper::isSDCard(path);
}

bool isBelow(const QString &path, const QString &folder)
{
    // The added slash keeps "/data/out2" from counting as below "/data/out".
    return !folder.isEmpty() && path.startsWith(folder + QLatin1Char('/'));
}

} // namespace

QString exportTimeZoneText()
{
    QFile file(UtilsHelper::boardPath(QStringLiteral("/etc/timezone")));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("UTC");
    QByteArray bytes = file.read(4096);
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    QString text = QString::fromLatin1(bytes);
    // A text such as TZ='UTC+08:00' gives UTC+08:00, and a file without this mark is returned
    // whole.
    const int at = text.lastIndexOf(QLatin1String("TZ='"));
    if (at >= 0) {
        text = text.mid(at + 4);
        const int quote = text.indexOf(QLatin1Char('\''));
        if (quote >= 0)
            text.truncate(quote);
        text.remove(QLatin1Char(' '));
    }
    return text;
}

qint64 exportTimeZoneOffset(const QString &zoneText)
{
    // The panel's one reading of a zone text.
    return UtilsHelper::zoneOffsetSeconds(zoneText);
}

bool fixExportFileTime(const QString &path, bool isFile)
{
    return fixExportFileTime(path, isFile, QString());
}

bool fixExportFileTime(const QString &path, bool isFile, const QString &exportRoot)
{
    Q_UNUSED(isFile) // a file and a folder are stamped alike; the walk needs no rename
    if (path.isEmpty())
        return false;
    QString current = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString root = exportRoot.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(exportRoot).absoluteFilePath());
    const bool walkToMount = isOnMedium(current);
    // A medium takes precedence, so an export root given for a path on it is ignored.
    const bool walkToRoot = !walkToMount && (current == root || isBelow(current, root));

    QMutexLocker locker(&stampLock());
    const qint64 stamp = UtilsHelper::getCurrentDateTime().toSecsSinceEpoch()
                         + exportTimeZoneOffset(exportTimeZoneText());
    // A mount point passed as the path itself is refused.
    if (isMountPoint(current) || !stampPath(current, stamp))
        return false;
    if (!walkToRoot && !walkToMount)
        return true;
    // With root "/data/out", the file "/data/out/x/1.csv" is followed by "x" and then "out", where
    // the loop ends.
    while (!(walkToRoot && current == root)) {
        const QString folder = QFileInfo(current).absolutePath();
        if (folder == current || isMountPoint(folder) || (walkToRoot && !isBelow(folder, root) && folder != root))
            break;
        // A folder that cannot be stamped ends the walk, but the result stays true because the
        // path itself was stamped.
        if (!stampPath(folder, stamp))
            break;
        current = folder;
    }
    return true;
}
