/*
 * Turns a storage code and a function type into an export folder, creates it and keeps sub-paths
 * given as text below their base. forStorage fills in a target without creating its folder;
 * prepare then makes the folder, and enterSubFolder moves a valid target one level down. Both
 * create through makeFolder, which stamps only a folder that was missing. confinedPath tests a
 * path twice, first as cleaned text and then with links resolved.
 */
#include "ExportTarget.h"

#include "ArgumentText.h"
#include "ExportFileTime.h"
#include "HMIFunctionType.h"
#include "HMIService.h"
#include "UtilsHelper.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The slash at the end of the prefix keeps siblings apart: with base "/mnt/usb", "/mnt/usb2/a" is
// not below it, and neither is the base itself.
bool isBelow(const QString &path, const QString &base)
{
    const QString prefix = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
    return path.startsWith(prefix) && path.size() > prefix.size();
}

// The deepest part of `path` that exists, with its links resolved, followed
// by what does not exist yet.
QString resolvedPath(const QString &path)
{
    QString existing = path;
    QString rest;
    // Moves the last part from `existing` to `rest` until something exists: "/mnt/usb/a/b" with
    // only "/mnt/usb" present ends with `rest` "/a/b". An empty `existing` afterwards stands for
    // the root.
    while (!existing.isEmpty() && !QFileInfo::exists(existing)) {
        const int cut = existing.lastIndexOf(QLatin1Char('/'));
        if (cut < 0)
            return path;
        rest = existing.mid(cut) + rest;
        existing = existing.left(cut);
    }
    const QString canonical = QFileInfo(existing.isEmpty() ? QStringLiteral("/") : existing).canonicalFilePath();
    return canonical.isEmpty() ? path : QDir::cleanPath(canonical + rest);
}

} // namespace

int ExportTarget::storageCode(const QString &field)
{
    bool ok = false;
    int code = 0;
    if (ArgumentText::isTagReference(field)) {
        const int tagId = ArgumentText::referencedTagId(field);
        HMIService *service = HMIService::getHMIService();
        if (tagId <= 0 || !service)
            return -1;
        code = service->tagValue(tagId).toString().toInt(&ok, 10);
    } else {
        code = field.trimmed().toInt(&ok, 10);
    }
    // Text such as "abc" leaves `ok` false and gives -1, a code for which forStorage sets no
    // folder.
    return ok ? code : -1;
}

ExportTarget ExportTarget::forStorage(int storage, int functionType)
{
    ExportTarget target;
    target.m_storage = storage;
    const QString subPath = UtilsHelper::HMIFunctionPath(functionType);
    if (storage == Local) {
        target.m_folder = UtilsHelper::boardPath(subPath);
        return target;
    }
    if (storage != SdCard && storage != UsbDisk)
        return target;
    const int kind = storage == SdCard ? HMIFunction_SdCardLog : HMIFunction_UDiskLog;
    QList<UtilsHelper::RemovableDev> devices;
    UtilsHelper::getRemovableDevPath(devices);
    for (const UtilsHelper::RemovableDev &device : qAsConst(devices)) {
        if (device.type == kind)
            target.m_mountPath = UtilsHelper::boardPath(device.mountPath);
    }
    if (target.m_mountPath.isEmpty())
        return target;
    target.m_valid = true;
    target.m_folder = QDir::cleanPath(target.m_mountPath + subPath);
    return target;
}

bool ExportTarget::makeFolder(const QString &path)
{
    if (QFileInfo(path).isDir())
        return true;
    if (!QDir().mkpath(path))
        return false;
    fixExportFileTime(path, false, m_valid ? QString() : path);
    return true;
}

bool ExportTarget::prepare()
{
    if (m_folder.isEmpty())
        return false;
    return makeFolder(m_folder) && m_valid;
}

bool ExportTarget::enterSubFolder(const QString &name)
{
    // With separators refused here a name can add one level at most; ".." gets past this test and
    // is stopped by confinedPath.
    if (!m_valid || name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return false;
    const QString path = confinedPath(m_folder, name);
    if (path.isEmpty() || !makeFolder(path))
        return false;
    // The folder is switched only once the new one exists, so a failed call leaves the target
    // where it was.
    m_folder = path;
    return true;
}

QString ExportTarget::confinedPath(const QString &base, const QString &relative)
{
    if (base.isEmpty())
        return QString();
    const QString cleanBase = QDir::cleanPath(base);
    const QString path = QDir::cleanPath(cleanBase + QLatin1Char('/') + relative.trimmed());
    if (!isBelow(path, cleanBase))
        return QString();
    // a link below the base must not lead out of it either
    if (!isBelow(resolvedPath(path), resolvedPath(cleanBase)))
        return QString();
    return path;
}
