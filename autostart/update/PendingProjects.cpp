/*
 * Parks project archives so that the next start can install them, and installs them then through
 * ProjectUpdate. On a RAM file system an archive counts as parked when its marker file stands
 * beside it; otherwise the archive under /logs is enough. handOverProjectArchive fills the slot
 * that applyPendingProject empties, while applyPendingNetworkProject serves a second slot with its
 * own marker. Both apply methods end in applyParked, which removes the archive whatever the update
 * answered.
 */
#include "PendingProjects.h"

#include "PanelAutostartMetaDate.h"
#include "ProjectUpdate.h"
#include "UpdateServerState.h"
#include "UtilsHelper.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

const char kRamMarker[] = "/home/velantra/default/New_Ramfs_UpdatePro";
const char kRamMarkerNet[] = "/home/velantra/default/New_Ramfs_UpdatePro_net";

QString board(const char *path)
{
    return UtilsHelper::boardPath(QString::fromLatin1(path));
}

// QFile::copy does not overwrite, so the target is removed first; when the copy then fails, the
// old target is gone as well.
bool copyReplacing(const QString &from, const QString &to)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    QFile::remove(to);
    return QFile::copy(from, to);
}

// The archive copied beside its parked name, synced and renamed into place:
// a copy that fails part way (a full disk) leaves nothing behind, and an
// archive parked before stays as it was.
bool park(const QString &from, const QString &to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        PanelAutostartMetaDate::log(0, "cannot park %s: %s", qPrintable(from), qPrintable(source.errorString()));
        return false;
    }
    QDir().mkpath(QFileInfo(to).absolutePath());
    // The part file lies in the target's own folder, hence on the same file system, which lets the
    // rename below replace the parked name in one step.
    const QByteArray part = QFile::encodeName(to + QStringLiteral(".part"));
    const int fd = ::open(part.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = fd >= 0;
    QByteArray block(1 << 16, Qt::Uninitialized);
    while (ok && !source.atEnd()) {
        const qint64 n = source.read(block.data(), block.size());
        ok = n >= 0;
        // A write may take less than it was given: of a block of 65536 bytes it may take 40000,
        // and the next round then offers the remaining 25536. An interrupted call is repeated,
        // while a write of 0 bytes counts as a failure, so the loop cannot spin forever.
        for (qint64 done = 0; ok && done < n;) {
            const ssize_t w = ::write(fd, block.constData() + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            ok = w > 0;
            done += qMax<ssize_t>(w, 0);
        }
    }
    const int error = errno;
    // The data is synced before the rename, so the parked name does not come to stand for content
    // that is still in memory. The close runs even after a failed write, to give the descriptor
    // back.
    ok = ok && ::fsync(fd) == 0;
    if (fd >= 0)
        ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(part.constData(), QFile::encodeName(to).constData()) == 0;
    if (!ok) {
        ::unlink(part.constData());
        PanelAutostartMetaDate::log(0, "cannot park %s as %s: %s", qPrintable(from), qPrintable(to), std::strerror(error));
    }
    return ok;
}

// The pending flag has to be set before the update, because ProjectUpdate::install reads it to
// decide whether a running runtime must be stopped. The archive is deleted after a refusal too, so
// a bad one is not tried again at each start.
int applyParked(ProjectUpdate &update, const QString &parked, const QString &work, const std::function<void()> &failed)
{
    UpdateServerState::setPendingUpdate(true);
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
        return park(archive, board("/logs/project.zip"));
    // The RAM file system's project folder is the running project: it stays
    // until the parked archive has been checked and swapped in at the next
    // start. The marker comes last, once the archive is whole.
    if (!park(archive, board("/home/velantra/default/project.zip")))
        return false;
    QFile marker(board(kRamMarker));
    if (!marker.open(QIODevice::WriteOnly)) {
        PanelAutostartMetaDate::log(1, "/home/velantra/default/New_Ramfs_UpdatePro is Not Exists");
        // An archive without its marker would not be applied, so it is taken away and the caller
        // gets false.
        QFile::remove(board("/home/velantra/default/project.zip"));
        return false;
    }
    marker.close();
    UtilsHelper::sync();
    return true;
}

// A power cut between parking the archive and making the marker leaves the archive alone in its
// folder; that does not count as parked.
bool PendingProjects::ramProjectParked()
{
    return UtilsHelper::isNewRamFileSystem() && QFileInfo::exists(board("/home/velantra/default/project.zip"))
        && QFileInfo::exists(board(kRamMarker));
}

int PendingProjects::applyPendingProject(ProjectUpdate &update, const std::function<void()> &failed)
{
    if (UtilsHelper::isNewRamFileSystem()) {
        const QString parked = board("/home/velantra/default/project.zip");
        if (!ramProjectParked())
            return -1;
        const QString work = board("/tmp/project.zip");
        // When this copy fails, archive and marker both stay, and the next start can try again.
        // The -1 therefore also covers a failed copy.
        if (!copyReplacing(parked, work))
            return -1;
        // The marker goes before the update runs: a start that is cut off during the update does
        // not apply the same archive a second time.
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
    // QFile::rename does not overwrite, so the name must be free. A project that
    // handOverProjectArchive left here and that was not yet applied is dropped in favour of this
    // one. After the rename, an interrupted start leaves the archive where applyPendingProject
    // looks for it.
    QFile::remove(work);
    if (!QFile::rename(parked, work))
        return -1;
    return applyParked(update, work, work, failed);
}
