/*
 * Tells whether a path really lies on a removable disk, checks typed names and free space, and
 * writes a fetched file through a part beside its target. open() empties the part, write() appends
 * and counts, and commit() or discard() ends it; a part still open at destruction is removed.
 */
#include "PlcLocalFiles.h"

#include "FileSync.h"
#include "UtilsHelper.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QStorageInfo>

#include <cstdio>

namespace PlcLocalFiles {

bool onRemovableDisk(const QString &path)
{
    // The canonical path is empty for a path that does not exist, so a file still to be created
    // gives false; its folder can be asked about instead.
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (resolved.isEmpty())
        return false;
    for (const char *mount : { "/mnt/udisk", "/mnt/sdcard" }) {
        const QString root = QFileInfo(UtilsHelper::boardPath(QLatin1String(mount))).canonicalFilePath();
        // The added slash keeps a sibling such as /mnt/udisk2/a from passing as part of
        // /mnt/udisk.
        if (!root.isEmpty() && (resolved == root || resolved.startsWith(root + QLatin1Char('/'))))
            return true;
    }
    return false;
}

bool isPlainName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

qint64 freeBytes(const QString &folder)
{
    const QStorageInfo storage(folder);
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

} // namespace PlcLocalFiles

PlcPartFile::PlcPartFile(const QString &target)
    : m_target(target), m_part(target + QStringLiteral(".part"))
{
}

PlcPartFile::~PlcPartFile()
{
    if (m_part.isOpen())
        discard();
}

bool PlcPartFile::open()
{
    m_written = 0;
    return m_part.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

bool PlcPartFile::write(const void *data, int length)
{
    if (length <= 0)
        return true;
    if (m_part.write(static_cast<const char *>(data), length) != length)
        return false;
    m_written += length;
    return true;
}

bool PlcPartFile::commit()
{
    const bool flushed = m_part.flush();
    m_part.close();
    // The data is synced before the rename, so the target's name never points at content still
    // unwritten; std::rename replaces an existing target in one step.
    if (!flushed || m_part.error() != QFileDevice::NoError || !FileSync::syncFile(m_part.fileName())
        || std::rename(QFile::encodeName(m_part.fileName()).constData(), QFile::encodeName(m_target).constData()) != 0) {
        QFile::remove(m_part.fileName());
        return false;
    }
    FileSync::syncFolder(QFileInfo(m_target).absolutePath());
    return true;
}

void PlcPartFile::discard()
{
    m_part.close();
    QFile::remove(m_part.fileName());
}
