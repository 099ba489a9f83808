/*
 * Decides whether a path leads into one of a set of folders. resolve() turns a path into one or
 * two absolute candidates, makes each canonical, and returns the first that rootOf() finds inside
 * a root. Roots go through the same candidates and canonical form in add(), so both sides of the
 * comparison are free of links and "..". With no roots, every path is refused.
 */
#include "AllowedRoots.h"

#include "HMIMetaInfo.h"
#include "UtilsHelper.h"

#include <QDir>
#include <QFileInfo>

AllowedRoots::AllowedRoots(const QStringList &roots)
{
    for (const QString &root : roots)
        add(root);
}

AllowedRoots AllowedRoots::projectAndDisks()
{
    // The disks are those mounted at this moment; one mounted later needs a new object.
    AllowedRoots roots;
    roots.add(HMIMetaInfo::projectPath());
    for (const QString &disk : mountedDisks())
        roots.add(disk);
    return roots;
}

QStringList AllowedRoots::mountedDisks()
{
    QList<UtilsHelper::RemovableDev> devices;
    UtilsHelper::getRemovableDevPath(devices);
    QStringList disks;
    for (const UtilsHelper::RemovableDev &device : qAsConst(devices))
        disks.append(device.mountPath);
    return disks;
}

// An absolute path that exists as it stands is taken so (the project
// folder, a path already below PANEL_ROOT); others as the board has them.
QStringList AllowedRoots::candidates(const QString &path)
{
    QStringList forms;
    if (!QDir::isRelativePath(path))
        forms.append(QDir::cleanPath(path));
    const QString board = absolute(path);
    if (!forms.contains(board))
        forms.append(board);
    return forms;
}

bool AllowedRoots::add(const QString &root)
{
    if (root.isEmpty())
        return false;
    for (const QString &form : candidates(root)) {
        const QFileInfo info(form);
        if (!info.isDir())
            continue;
        const QString folder = info.canonicalFilePath();
        if (!m_roots.contains(folder))
            m_roots.append(folder);
        // Also true when the folder was already listed. The first form that is a folder wins and
        // the other is not tried.
        return true;
    }
    return false;
}

QString AllowedRoots::absolute(const QString &path)
{
    if (QDir::isRelativePath(path))
        return QDir::cleanPath(QDir(HMIMetaInfo::projectPath()).absoluteFilePath(path));
    return QDir::cleanPath(UtilsHelper::boardPath(path));
}

QString AllowedRoots::canonical(const QString &absolutePath, bool mayBeNew)
{
    const QFileInfo info(absolutePath);
    // exists() follows links, so a link is judged by the place it leads to, and a dangling one
    // falls through to the checks below.
    if (info.exists())
        return info.canonicalFilePath();
    if (!mayBeNew)
        return QString();
    const QString name = info.fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    // A dangling link is not a new file: writing through it would land
    // wherever it points.
    if (info.isSymLink())
        return QString();
    // Only the folder can be made canonical, as the file is not there yet. Its links are resolved,
    // so a new name below a linked folder is compared by its real place.
    const QFileInfo folder(info.absolutePath());
    if (!folder.isDir())
        return QString();
    return folder.canonicalFilePath() + QLatin1Char('/') + name;
}

QString AllowedRoots::resolve(const QString &path, bool mayBeNew) const
{
    if (path.isEmpty() || m_roots.isEmpty())
        return QString();
    for (const QString &candidate : candidates(path)) {
        const QString found = canonical(candidate, mayBeNew);
        if (!found.isEmpty() && !rootOf(found).isEmpty())
            return found;
    }
    return QString();
}

QString AllowedRoots::rootOf(const QString &canonicalPath) const
{
    for (const QString &root : m_roots) {
        // The slash keeps a mere name prefix from matching: root "/media/usb" holds
        // "/media/usb/a.csv" but not "/media/usb2/a.csv". The root "/" already ends with one.
        if (canonicalPath == root
            || canonicalPath.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/')))
            return root;
    }
    return QString();
}
