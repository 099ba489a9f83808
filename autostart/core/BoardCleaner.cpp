/*
 * Deletes files the panel can do without: plain files in the temporary folder, the logs and the
 * retained data. Paths come from UtilsHelper, and each deletion checks the kind of file with
 * lstat() before unlink(). The wiping functions return how many files really went; one that cannot
 * be removed gives a warning and does not stop the rest.
 */
#include "BoardCleaner.h"

#include "HMIFunctionType.h"
#include "HMIMetaInfo.h"
#include "PanelDebug.h"
#include "UtilsHelper.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStringList>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kDisplayServerFolder[] = "qtembedded-0";

} // namespace

// lstat() looks at the path itself, so a symbolic link is removed and its target stays. A missing
// file or a folder gives false without a warning.
bool BoardCleaner::removeFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QByteArray name = QFile::encodeName(path);
    struct stat info;
    if (::lstat(name.constData(), &info) != 0 || !(S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)))
        return false;
    if (::unlink(name.constData()) != 0) {
        PANEL_WARNING << "cannot remove" << path << ":" << std::strerror(errno);
        return false;
    }
    return true;
}

int BoardCleaner::removeRegularFiles(const QString &folder, const QStringList &keep)
{
    int removed = 0;
    const QDir dir(folder);
    // Folders are not listed, so nothing below a subfolder is touched. `keep` is compared with the
    // bare file name.
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (keep.contains(name))
            continue;
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        // A symbolic link is not a regular file to lstat(), so links stay here, unlike in
        // removeFile().
        struct stat info;
        // Only regular files: the channel's socket and other special files stay.
        if (::lstat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        if (::unlink(path.constData()) == 0)
            ++removed;
        else
            PANEL_WARNING << "cannot remove" << dir.filePath(name) << ":" << std::strerror(errno);
    }
    return removed;
}

QString BoardCleaner::tempFolder()
{
#ifdef PANEL_HOST_BUILD
    // On a PC the panel's folders live below PANEL_ROOT; without it "/tmp"
    // would be the PC's own, which is not the panel's to clear.
    if (UtilsHelper::panelRoot().isEmpty())
        return QString();
#endif
    return UtilsHelper::boardPath(QStringLiteral("/tmp"));
}

int BoardCleaner::wipeTempFolder()
{
    const QString folder = tempFolder();
    // An empty name must not go further: QDir takes an empty path for the working directory, whose
    // files would then be deleted.
    if (folder.isEmpty()) {
        PANEL_DEBUG << "no panel root: the temporary folder is left as it is";
        return 0;
    }
    return removeRegularFiles(folder, { QString::fromLatin1(kDisplayServerFolder) });
}

// A log that does not exist is not counted, so the result runs from 0 to 4.
int BoardCleaner::clearLogs()
{
    int removed = 0;
    for (int type : { HMIFunction_LocalLog, HMIFunction_SdCardLog, HMIFunction_UDiskLog,
                      HMIFunction_OperationRecord }) {
        if (removeFile(UtilsHelper::HMIFunctionPath(type)))
            ++removed;
    }
    return removed;
}

int BoardCleaner::clearRetainData(int deviceType)
{
    const QString folder = UtilsHelper::HMIFunctionPath(HMIFunction_DataDirectory);
    int removed = removeFile(folder + QStringLiteral("/rw.dat")) ? 1 : 0;
    // The second file is tried only on these two device types, whether or not the first was there;
    // the result is 0, 1 or 2.
    if (HMIMetaInfo::isA40iDeviceType(deviceType) || HMIMetaInfo::isT113DeviceType(deviceType))
        removed += removeFile(folder + QStringLiteral("/rw.dat_bak")) ? 1 : 0;
    return removed;
}
