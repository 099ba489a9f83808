/*
 * Takes a firmware archive from its checks to the start of its own update script. updateFirmware
 * drives the rest: signature, version and room are checked, stage fills a staging folder, the
 * writers are stopped and the script is started from that folder. Up to stopWriters a failure goes
 * through fail, and a project parked on the way is dropped. m_ramParked links the parking steps:
 * it tells whether a carried project waits beside the running one, to be swapped in or removed.
 * patchUpdateScript edits the staged copy of the script before it runs.
 */
#include "FirmwareUpdate.h"

#include "FirmwareSignature.h"
#include "HMIMetaInfo.h"
#include "LogoFile.h"
#include "PanelAutostartMetaDate.h"
#include "PanelDebug.h"
#include "RuntimeSettings.h"
#include "SafeZipExtractor.h"
#include "UpdateServerState.h"
#include "UtilsHelper.h"
#include "CommandRunner.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>

#include <quazip/JlCompress.h>

#include <algorithm>

namespace {

// Cuts trailing separators, "/a/b//" to "/a/b", but keeps the last character so that "/" stays the
// root.
QString trimmedFolder(QString folder)
{
    while (folder.size() > 1 && (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))))
        folder.chop(1);
    return folder;
}

QString stagingBoardPath(const char *path)
{
    return UtilsHelper::boardPath(QString::fromLatin1(path));
}

// QFile::rename does not overwrite, so an existing target has to go first. The target is therefore
// gone even when the rename then fails.
bool renameReplacing(const QString &from, const QString &to)
{
    QFile::remove(to);
    return QFile::rename(from, to);
}

// A rename, or a copy where the two lie on different file systems.
bool moveReplacing(const QString &from, const QString &to)
{
    if (renameReplacing(from, to))
        return true;
    // The source is deleted only after a complete copy; a failed copy takes its partial target
    // with it, and the source stays.
    if (!QFile::copy(from, to)) {
        QFile::remove(to);
        return false;
    }
    QFile::remove(from);
    return true;
}

// The lines an update script older than 1.2.0.30 lacks: the program folder
// is packed before the installation, unpacked again when it fails and
// deleted at the end.
const char kPackAnchor[] = "if [ -f $FIRMWARE_PATH/rootfs.tar.bz2 ] ; then\n";
// Goes in before kPackAnchor. Each string is one whole script line with its newline, because
// patchUpdateScript handles the script as a list of such lines.
const char *const kPackLines[] = {
    "if [ -f /etc/HMI_IOT ] ; then\n",
    "    cd / ; /qte/busybox tar -zcf /temp/rootfs_new.tar.gz --exclude=qte/firmware.zip --exclude=qte/fonts "
    "--exclude=qte/busybox qte/ 2>> $LOG_FILE\n",
    "else\n",
    "    cd / ; tar -zcf /temp/rootfs_new.tar.gz --exclude=qte/firmware.tar.gz --exclude=qte/fonts  qte/ 2>> $LOG_FILE\n",
    "fi\n",
    "tar -xf /home/rootfs_old.tar.gz -C / 2>> $LOG_FILE\n",
};
// The anchors are compared as whole lines, indentation and newline included. A script that spaces
// one of them differently counts as lacking it and stays unpatched.
const char kRebootAnchor[] = "    echo \"`date` reboot\" >> $LOG_FILE\n";
const char kFailAnchor[] = "    echo \"`date` ----update fail!!!!!!----\" >> $LOG_FILE\n";
// Goes in after kFailAnchor: the packed program folder is unpacked over the failed installation,
// and only then is the pack deleted.
const char *const kFailLines[] = {
    "    if [ -f /etc/HMI_IOT ] ; then\n",
    "        /qte/busybox tar -xf /temp/rootfs_new.tar.gz -C / 2>> $LOG_FILE\n",
    "    else\n",
    "        tar -xf /temp/rootfs_new.tar.gz -C / 2>> $LOG_FILE\n",
    "    fi\n",
    "    rm /temp/rootfs_new.tar.gz\n",
};
const char kSuccessAnchor[] = "    echo \"`date` ####update success####\" >> $LOG_FILE\n";
const char kRemoveLine[] = "    rm /temp/rootfs_new.tar.gz\n";

} // namespace

FirmwareUpdate::FirmwareUpdate()
    : FirmwareUpdate(RuntimeSettings::boardFolder("/path/tmp"), RuntimeSettings::boardFolder("/path/project"),
                     RuntimeSettings::boardFolder("/path/firmware"))
{
}

// The folders are trimmed because ".update" and ".newproject.zip" are appended to them as plain
// text: "/x/firmware/" would give "/x/firmware/.update" inside the folder instead of
// "/x/firmware.update" beside it.
FirmwareUpdate::FirmwareUpdate(const QString &tmpFolder, const QString &projectFolder, const QString &firmwareFolder)
    : m_tmp(trimmedFolder(UtilsHelper::boardPath(tmpFolder))),
      m_project(trimmedFolder(UtilsHelper::boardPath(projectFolder))),
      m_firmware(trimmedFolder(UtilsHelper::boardPath(firmwareFolder))),
      m_publicKey(stagingBoardPath(FirmwareSignature::kPublicKeyPath)),
      m_runtime(PanelAutostartMetaDate::runtimeVersion())
{
}

QString FirmwareUpdate::stagingFolder() const
{
    return UtilsHelper::isNewRamFileSystem() ? stagingBoardPath("/temp/velantra.update") : m_firmware + QStringLiteral(".update");
}

// The common way out before the hand-over: logs, resets the state and has the runtime restarted,
// then returns `code` unchanged so that callers can return the call itself. A null `what` adds no
// log line.
int FirmwareUpdate::fail(int code, const char *what)
{
    if (what)
        PanelAutostartMetaDate::log(0, "%s", what);
    UpdateServerState::setGzmod(0);
    if (m_hooks.project.restartRuntime)
        m_hooks.project.restartRuntime();
    return code;
}

// The order matters. The signature check comes first because extractParkedFirmwareProject may
// repack the archive without its manifest, and that repacking comes before the space check so that
// the smaller archive is measured. Failures up to the staging return through fail; after
// stopWriters nothing is undone.
int FirmwareUpdate::updateFirmware(const QString &archive)
{
    // The script runs as root: nothing of an archive is used before its
    // signature holds.
    FirmwareSignature signature;
    if (signature.check(archive, m_publicKey) != 0) {
        PanelAutostartMetaDate::log(0, "firmware refused: %s", qPrintable(signature.errorString()));
        return fail(ProjectUpdate::BadArchive, nullptr);
    }
    ProjectUpdate check(m_tmp, m_project);
    check.setRuntimeVersion(m_runtime);
    check.setHooks(m_hooks.project);
    if (const int code = check.checkZip(archive, ProjectUpdate::FirmwareKind))
        return fail(code, "checkZip fail");
    m_patch = check.firmwarePatch();
    extractParkedFirmwareProject(archive);
    // The running project gives its room to the one parked to replace it.
    const qint64 replaced = m_ramParked ? UtilsHelper::dirFileByteSize(m_project) : 0;
    if (const int code = check.checkFlashSpace(archive, ProjectUpdate::FirmwareSpace, replaced)) {
        dropParkedProject();
        return fail(code, "flash is not enough");
    }
    // Nothing below reads the archive again, so a copy lying in the tmp folder is removed to free
    // its room. The added slash makes absolutePath return the tmp folder itself: "/x/tmp/" gives
    // "/x/tmp", while "/x/tmp" would give "/x".
    if (QFileInfo(archive).absolutePath() == QFileInfo(m_tmp + QLatin1Char('/')).absolutePath())
        QFile::remove(archive);
    if (!QFileInfo::exists(QDir(m_tmp).filePath(QStringLiteral("firmware")))) {
        dropParkedProject();
        return fail(ProjectUpdate::Missing, "the archive has no firmware");
    }
    const QString staging = stagingFolder();
    bool patched = false;
    // stage has already gone through fail, so calling it here again would restart the runtime
    // twice.
    if (const int code = stage(staging, &patched)) {
        dropParkedProject();
        return code;
    }

    // No way back from here: the board is the script's.
    stopWriters();
    const QString ini = QDir(m_project).filePath(QStringLiteral("runtime.ini"));
    // An existing backup is kept, so runtime.ini.bk holds the state from before the first update
    // that made one.
    if (!QFileInfo::exists(ini + QStringLiteral(".bk")))
        QFile::copy(ini, ini + QStringLiteral(".bk"));
    if (m_ramParked)
        swapInParkedProject();
    // Flushes the backup and the swapped project to the flash before the script takes over the
    // board.
    UtilsHelper::sync();
    if (m_hooks.stopLinks)
        m_hooks.stopLinks();
    QStringList arguments{ QDir(staging).filePath(QStringLiteral("update.sh")), m_firmware };
    if (UtilsHelper::isNewRamFileSystem())
        arguments << QStringLiteral("newfs");
    if (!CommandRunner::instance()->startDetached(QStringLiteral("/bin/sh"), arguments))
        PanelAutostartMetaDate::log(0, "the update script could not be started");
    UpdateServerState::setGzmod(0);
    if (m_hooks.stopLinks)
        m_hooks.stopLinks();
    if (m_hooks.exit)
        m_hooks.exit(0);
    return ProjectUpdate::Ok;
}

// Fills the staging folder from the inner archive in the tmp folder. The folder is emptied first
// so that files of an earlier attempt cannot mix with the new ones. Only the script and the inner
// archive are required; tips and logo may be missing.
int FirmwareUpdate::stage(const QString &staging, bool *patched)
{
    const bool ramFileSystem = UtilsHelper::isNewRamFileSystem();
    UtilsHelper::removeDir(staging);
    QDir().mkpath(staging);
    SafeZipExtractor inner(QDir(m_tmp).filePath(QStringLiteral("firmware")));
    const QString script = QDir(staging).filePath(QStringLiteral("update.sh"));
    // An empty script counts as a failed extraction: the shell would run it without an error and
    // install nothing.
    if (!inner.check() || !inner.extractFile(QStringLiteral("update.sh"), script) || QFileInfo(script).size() == 0) {
        QFile::remove(script);
        return fail(ProjectUpdate::ExtractFailed, ramFileSystem ? "update_sh is Empty" : nullptr);
    }
    // Patching is not a condition: when an anchor is missing the script is staged as it came.
    if (!ramFileSystem && m_patch)
        *patched = patchUpdateScript(script);
    if (inner.entries().contains(QStringLiteral("update_tips")))
        inner.extractFile(QStringLiteral("update_tips"), QDir(staging).filePath(QStringLiteral("update_tips")));
    stageLogo(inner, staging);
    const QString target = QDir(staging).filePath(QStringLiteral("firmware"));
    // The inner archive is moved last, since the extractions above read it at its old place.
    if (!renameReplacing(QDir(m_tmp).filePath(QStringLiteral("firmware")), target)) {
        // Across file systems a copy does what the rename cannot.
        if (!QFile::copy(QDir(m_tmp).filePath(QStringLiteral("firmware")), target))
            return fail(ProjectUpdate::ExtractFailed, "the firmware could not be staged");
        QFile::remove(QDir(m_tmp).filePath(QStringLiteral("firmware")));
    }
    return ProjectUpdate::Ok;
}

// Extracts the tip logo and converts it to tiplogo.hex. A missing or unconvertible picture does
// not stop the update.
void FirmwareUpdate::stageLogo(SafeZipExtractor &inner, const QString &staging)
{
    QString logo;
    if (!UtilsHelper::isNewRamFileSystem() && QFileInfo::exists(stagingBoardPath("/etc/HMI_T113"))) {
        // Both sizes are staged; the board's 1024 x 600 one is shown.
        for (const char *name : { "tiplogo_800_480.png", "tiplogo_1024_600.png" }) {
            const QString entry = QString::fromLatin1(name);
            // The 1024 x 600 name comes last and is the only one that sets `logo`. An archive with
            // just the 800 x 480 picture gets it staged but yields no tiplogo.hex.
            if (inner.entries().contains(entry) && inner.extractFile(entry, QDir(staging).filePath(entry)))
                logo = entry == QLatin1String("tiplogo_1024_600.png") ? QDir(staging).filePath(entry) : QString();
        }
    } else if (inner.entries().contains(QStringLiteral("tiplogo.png"))) {
        const QString entry = QDir(staging).filePath(QStringLiteral("tiplogo.png"));
        if (inner.extractFile(QStringLiteral("tiplogo.png"), entry))
            logo = entry;
    }
    if (!logo.isEmpty() && !LogoFile::make(logo, QDir(staging).filePath(QStringLiteral("tiplogo.hex")), LogoFile::TipLogo))
        PanelAutostartMetaDate::log(1, "the tip logo could not be converted");
}

void FirmwareUpdate::stopWriters()
{
    // A40i boards stop the runtime first, the others the watchdog.
    const bool runtimeFirst = HMIMetaInfo::isA40iDeviceType(HMIMetaInfo::deviceType());
    // These are references to the hooks themselves; an empty hook is skipped and the other one
    // still runs.
    const std::function<void()> &first = runtimeFirst ? m_hooks.stopRuntime : m_hooks.stopWatchdog;
    const std::function<void()> &second = runtimeFirst ? m_hooks.stopWatchdog : m_hooks.stopRuntime;
    if (first)
        first();
    if (second)
        second();
}

QString FirmwareUpdate::parkedBeside() const
{
    return m_project + QStringLiteral(".newproject.zip");
}

// Parks the carried project without failing the update: problems are logged or passed over, and
// the caller goes on. On the RAM file system the archive at `archive` is also replaced by one
// holding just "firmware", "newVersion" and "version", which must already lie in the tmp folder.
void FirmwareUpdate::extractParkedFirmwareProject(const QString &archive)
{
    m_ramParked = false;
    SafeZipExtractor zip(archive);
    if (!zip.check() || !zip.entries().contains(QStringLiteral("project")))
        return;
    if (!UtilsHelper::isNewRamFileSystem()) {
        ProjectUpdate space(m_tmp, m_project);
        // Without room nothing is parked; updateFirmware makes its own space check afterwards and
        // decides there.
        if (space.checkFlashSpace(archive, ProjectUpdate::FirmwareSpace) == ProjectUpdate::Ok)
            zip.extractFile(QStringLiteral("project"), stagingBoardPath("/logs/newproject.zip"));
        return;
    }
    // The running project stays until the firmware has passed every check:
    // the carried one waits beside it.
    const QString extracted = QDir(m_tmp).filePath(QStringLiteral("project"));
    if (!zip.extractFile(QStringLiteral("project"), extracted) || !moveReplacing(extracted, parkedBeside())) {
        QFile::remove(extracted);
        PanelAutostartMetaDate::log(1, "the carried project could not be parked");
        return;
    }
    // Set before the repacking, so that dropParkedProject finds the parked file even when one of
    // the steps below gives up.
    m_ramParked = true;
    QStringList kept;
    for (const char *name : { "firmware", "newVersion", "version" }) {
        const QString file = QDir(m_tmp).filePath(QString::fromLatin1(name));
        if (!QFileInfo::exists(file)) {
            PanelAutostartMetaDate::log(1, "unzip firmware is fail");
            return;
        }
        kept << file;
    }
    // The archive checked for room no longer carries the project.
    const QString old = QDir(m_tmp).filePath(QStringLiteral("oldfirmware.zip"));
    // The original steps aside under another name, so that it can be put back when the new archive
    // cannot be written.
    if (!renameReplacing(archive, old))
        return;
    if (!JlCompress::compressFiles(archive, kept)) {
        PanelAutostartMetaDate::log(1, "Compress new firmware is fail");
        renameReplacing(old, archive);
    }
}

// Undoes the parking after a failure. Removing a missing file merely returns false, so the path
// under /logs needs no flag, unlike the file beside the project.
void FirmwareUpdate::dropParkedProject()
{
    QFile::remove(stagingBoardPath("/logs/newproject.zip"));
    if (m_ramParked)
        QFile::remove(parkedBeside());
    m_ramParked = false;
}

// Replaces the running project by the parked archive and an empty marker file. It runs only after
// stopWriters, as it deletes files the runtime may be using.
void FirmwareUpdate::swapInParkedProject()
{
    // The parked archive and its marker go in before anything is removed: a
    // failure on the way leaves the old project whole, not an empty folder.
    const QString parked = QDir(m_project).filePath(QStringLiteral("newproject.zip"));
    const QString marker = QDir(m_project).filePath(QStringLiteral("New_Ramfs_UpdatePro_net"));
    if (!moveReplacing(parkedBeside(), parked)) {
        PanelAutostartMetaDate::log(0, "the carried project could not be put in place");
        QFile::remove(parkedBeside());
        return;
    }
    QFile file(marker);
    if (!file.open(QIODevice::WriteOnly)) {
        PANEL_DEBUG << marker + QStringLiteral(" is Not Exists");
        QFile::remove(parked);
        return;
    }
    file.close();
    // Hidden and System are needed for dot files and broken links, which a plain listing leaves
    // out and which would stay behind.
    const auto entries =
        QDir(m_project).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (entry.fileName() == QLatin1String("newproject.zip") || entry.fileName() == QLatin1String("New_Ramfs_UpdatePro_net"))
            continue;
        // A link to a folder is removed as a file, so that the emptying never follows it and
        // deletes what lies outside the project.
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(entry.absoluteFilePath());
    }
    m_ramParked = false;
}

// Finds the four anchor lines, inserts the missing lines around them and writes the script back in
// one step.
bool FirmwareUpdate::patchUpdateScript(const QString &script)
{
    QFile in(script);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QList<QByteArray> lines;
    while (!in.atEnd())
        lines.append(in.readLine());
    in.close();
    const int pack = lines.indexOf(QByteArray(kPackAnchor));
    // Without the pack anchor the script is refused anyway, so this search is skipped.
    const int reboot = pack < 0 ? -1 : lines.indexOf(QByteArray(kRebootAnchor));
    const int failed = lines.indexOf(QByteArray(kFailAnchor));
    const int success = lines.indexOf(QByteArray(kSuccessAnchor));
    // The failure anchor may not be the last line, as the restore lines are meant to stand inside
    // a block that continues after it.
    if (pack < 0 || reboot < 0 || failed < 0 || failed == lines.size() - 1 || success < 0)
        return false;
    struct Insertion {
        int at;
        QList<QByteArray> lines;
    };
    QList<QByteArray> packLines, failLines;
    for (const char *line : kPackLines)
        packLines << QByteArray(line);
    for (const char *line : kFailLines)
        failLines << QByteArray(line);
    // Positions refer to the script as read. The pack lines go before their anchor, at its own
    // index; the others go after theirs, hence the + 1.
    QList<Insertion> insertions{ { pack, packLines },
                                 { reboot + 1, { QByteArray(kRemoveLine) } },
                                 { failed + 1, failLines },
                                 { success + 1, { QByteArray(kRemoveLine) } } };
    // From the bottom up, so that each position still holds.
    std::stable_sort(insertions.begin(), insertions.end(), [](const Insertion &a, const Insertion &b) { return a.at > b.at; });
    for (const Insertion &insertion : insertions) {
        // Inserting back to front at one fixed index keeps the order: B at 5, then A at 5, reads
        // A, B.
        for (int i = insertion.lines.size() - 1; i >= 0; --i)
            lines.insert(insertion.at, insertion.lines.at(i));
    }
    // QSaveFile writes to a temporary file and replaces the script only on commit, so a failed
    // write leaves the old script whole.
    QSaveFile out(script);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    for (const QByteArray &line : lines)
        out.write(line);
    if (!out.commit())
        return false;
    UtilsHelper::sync();
    return true;
}
