/*
 * Makes single files and folders durable with fsync, and keeps the process-wide count of
 * whole-disk flushes.
 */
#include "FileSync.h"

#include "UtilsHelper.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QThreadPool>

#include <atomic>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Atomic because flushes may be counted from pool threads and the caller's at once.
std::atomic<int> g_wholeDiskSyncs{ 0 };

bool fsyncPath(const QString &path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    // An error from close also counts as a failed sync.
    return ::close(fd) == 0 && synced;
}

} // namespace

bool FileSync::syncFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    const bool file = fsyncPath(path, 0);
    // The folder comes first in the condition so that it is synced even when the file failed.
    return syncFolder(QFileInfo(path).absolutePath()) && file;
}

bool FileSync::syncFolder(const QString &path)
{
    return !path.isEmpty() && fsyncPath(path, O_DIRECTORY);
}

void FileSync::syncAllInBackground()
{
    QThreadPool::globalInstance()->start([] { UtilsHelper::sync(); });
}

int FileSync::wholeDiskSyncCount()
{
    return g_wholeDiskSyncs.load();
}

void FileSync::countWholeDiskSync()
{
    ++g_wholeDiskSyncs;
}
