#include "PendingProjects.h"

#include "PanelAutostartMetaDate.h"
#include "ProjectUpdate.h"
#include "UtilsHelper.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace {

const char kRamFolder[] = "/home/velantra/default";
const char kRamMarker[] = "/home/velantra/default/New_Ramfs_UpdatePro";
const char kRamMarkerNet[] = "/home/velantra/default/New_Ramfs_UpdatePro_net";

QString board(const char *path)
{
    return UtilsHelper::boardPath(QString::fromLatin1(path));
}

bool copyReplacing(const QString &from, const QString &to)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    QFile::remove(to);
    return QFile::copy(from, to);
}

bool clearFolder(const QString &folder)
{
    QDir dir(folder);
    bool ok = true;
    for (const QFileInfo &entry : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (entry.isDir() && !entry.isSymLink())
            ok = QDir(entry.absoluteFilePath()).removeRecursively() && ok;
        else
            ok = QFile::remove(entry.absoluteFilePath()) && ok;
    }
    return ok;
}

int applyParked(ProjectUpdate &update, const QString &parked, const QString &work, const std::function<void()> &failed)
{
    const int result = update.updateProject(work);
    QFile::remove(parked);
    if (work != parked)
        QFile::remove(work);
    if (result != 0 && failed)
        failed();
    return result;
}

} // namespace

bool PendingProjects::handOverProjectArchive(const QString &archive)
{
    if (!UtilsHelper::isNewRamFileSystem())
        return copyReplacing(archive, board("/logs/project.zip"));
    clearFolder(board(kRamFolder));
    QFile marker(board(kRamMarker));
    if (!marker.open(QIODevice::WriteOnly)) {
        PanelAutostartMetaDate::log(1, "/home/velantra/default/New_Ramfs_UpdatePro is Not Exists");
        return false;
    }
    marker.close();
    return copyReplacing(archive, board("/home/velantra/default/project.zip"));
}

int PendingProjects::applyPendingProject(ProjectUpdate &update, const std::function<void()> &failed)
{
    if (UtilsHelper::isNewRamFileSystem()) {
        const QString parked = board("/home/velantra/default/project.zip");
        if (!QFileInfo::exists(parked) || !QFileInfo::exists(board(kRamMarker)))
            return -1;
        const QString work = board("/tmp/project.zip");
        if (!copyReplacing(parked, work))
            return -1;
        QFile::remove(board(kRamMarker));
        return applyParked(update, parked, work, failed);
    }
    const QString parked = board("/logs/project.zip");
    if (!QFileInfo::exists(parked))
        return -1;
    return applyParked(update, parked, parked, failed);
}

int PendingProjects::applyPendingNetworkProject(ProjectUpdate &update, const std::function<void()> &failed)
{
    if (UtilsHelper::isNewRamFileSystem()) {
        const QString parked = board("/home/velantra/default/newproject.zip");
        if (!QFileInfo::exists(parked) || !QFileInfo::exists(board(kRamMarkerNet)))
            return -1;
        const QString work = board("/temp/project.zip");
        if (!copyReplacing(parked, work))
            return -1;
        QFile::remove(board(kRamMarkerNet));
        return applyParked(update, parked, work, failed);
    }
    const QString parked = board("/logs/newproject.zip");
    if (!QFileInfo::exists(parked))
        return -1;
    const QString work = board("/logs/project.zip");
    QFile::remove(work);
    if (!QFile::rename(parked, work))
        return -1;
    return applyParked(update, work, work, failed);
}
