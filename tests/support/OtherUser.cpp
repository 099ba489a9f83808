/*
 * Prepares a folder that an unprivileged user can enter and builds the command line that gives up
 * root for that user. The constructor opens the folder and then checks the way to it; the first
 * failure stays in m_error, which makes isValid() false and readableCopy() return an empty string.
 * unavailableReason() and command() use no folder, so the first can be asked before an object is
 * made.
 */
#include "OtherUser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QFileDevice::Permissions kOpenToAll = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
    | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;

// The first folder on the way to `path` that others cannot pass, or empty.
QString closedFolderOnTheWay(const QString &path)
{
    // Goes from the folder up to the root, since one parent without the search bit for others
    // closes what lies below it. A folder passable through its group alone counts as closed, and
    // so does one that stat() cannot read.
    for (QDir dir(path);; ) {
        struct stat info {};
        if (::stat(QFile::encodeName(dir.path()).constData(), &info) != 0 || !(info.st_mode & S_IXOTH))
            return dir.path();
        if (dir.isRoot() || !dir.cdUp())
            return QString();
    }
}

} // namespace

OtherUser::OtherUser()
{
    if (!m_folder.isValid()) {
        m_error = QStringLiteral("no temporary folder: %1").arg(m_folder.errorString());
        return;
    }
    if (!QFile::setPermissions(m_folder.path(), kOpenToAll)) {
        m_error = QStringLiteral("%1 cannot be opened to all").arg(m_folder.path());
        return;
    }
    const QString closed = closedFolderOnTheWay(m_folder.path());
    if (!closed.isEmpty())
        m_error = QStringLiteral("another user cannot enter %1 (point TMPDIR at a folder open to all)").arg(closed);
}

QString OtherUser::unavailableReason()
{
    if (::geteuid() != 0)
        return QStringLiteral("running a program as another user needs root");
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        return QStringLiteral("running a program as another user needs setpriv (package util-linux)");
    return QString();
}

QString OtherUser::readableCopy(const QString &file)
{
    const QString copy = QDir(m_folder.path()).filePath(QFileInfo(file).fileName());
    // QFile::copy() does not overwrite, so an earlier copy goes first. Two sources with the same
    // file name share one copy.
    QFile::remove(copy);
    if (!isValid() || !QFile::copy(file, copy)
        || !QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                            | QFileDevice::ReadOther))
        return QString();
    return copy;
}

QStringList OtherUser::command(const QString &program, const QStringList &arguments)
{
    // Without --clear-groups the program would keep root's supplementary groups.
    return QStringList{ QStringLiteral("setpriv"), QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                        QStringLiteral("--clear-groups"), program }
        + arguments;
}
