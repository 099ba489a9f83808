/*
 * Takes a project archive from check to installed project, and also checks firmware archives.
 * updateProject brings the archive to the tmp folder, then runs checkZip, checkFlashSpace and
 * readUpdateOptions before install touches the project folder. The options read there stay in
 * m_options and steer the merge and the clear flags in install. A failure on this path goes
 * through fail, which ends the update state and asks for a runtime restart. The update state set
 * at the start is thus taken back on failure as well as on success.
 */
#include "ProjectUpdate.h"

#include "HMIMetaInfo.h"
#include "KeptTablesMerge.h"
#include "PanelAutostartMetaDate.h"
#include "RuntimeSettings.h"
#include "SafeZipExtractor.h"
#include "UpdateServerState.h"
#include "UtilsHelper.h"
#include "VersionFileRecord.h"
#include "DataChecker.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>

#include <cstdio>

namespace {

// install appends ".new" and ".old" to the project folder, so a trailing separator must go:
// "/a/project/" would otherwise give "/a/project/.new", a folder inside the project, instead of
// its neighbour "/a/project.new". A lone "/" is kept.
QString withoutSeparator(QString folder)
{
    while (folder.size() > 1 && (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))))
        folder.chop(1);
    return folder;
}

// Versions before 1.2.0.1 have texts of their own.
QString versionText(const LongVersionInfo &version)
{
    const LongVersionInfo newForms{ 1, 2, 0, 1 };
    return version < newForms ? UtilsHelper::versionToString(version) : UtilsHelper::newVersionToString(version, true);
}

// QFile::copy refuses an existing target, hence the remove. `from` and `to` must be different
// files, or the source is deleted before it is copied.
bool replaceCopy(const QString &from, const QString &to)
{
    QFile::remove(to);
    return QFile::copy(from, to);
}

} // namespace

ProjectUpdate::ProjectUpdate()
    : ProjectUpdate(RuntimeSettings::boardFolder("/path/tmp"), RuntimeSettings::boardFolder("/path/project"))
{
}

// The runtime version is read once, here; setRuntimeVersion replaces it for later checks.
ProjectUpdate::ProjectUpdate(const QString &tmpFolder, const QString &projectFolder)
    : m_tmp(withoutSeparator(UtilsHelper::boardPath(tmpFolder))),
      m_project(withoutSeparator(UtilsHelper::boardPath(projectFolder))),
      m_runtime(PanelAutostartMetaDate::runtimeVersion())
{
}

bool ProjectUpdate::fileCrc32(const QString &path, quint32 *crc)
{
    return DataChecker::getFileCRC(path, crc);
}

// Without the file, or without the key in it, the answer is false.
bool ProjectUpdate::isQuietTestMode()
{
    const QString folder = RuntimeSettings::boardFolder("/path/firmware");
    const QString file = QDir(folder).filePath(QStringLiteral("AutoTest.ini"));
    if (!QFileInfo::exists(file))
        return false;
    return QSettings(file, QSettings::IniFormat).value(QStringLiteral("Mode/IsQuiet"), false).toBool();
}

// Hands `code` back so that callers can log, reset and return in one statement. The restart hook
// runs here too, so a refused update still ends with a request to start the runtime.
int ProjectUpdate::fail(int code, const char *what)
{
    PanelAutostartMetaDate::log(0, "%s", what);
    UpdateServerState::setGzmod(0);
    if (m_hooks.restartRuntime)
        m_hooks.restartRuntime();
    return code;
}

// Goes from cheap tests to costly ones: entry names, version record, kind, version rules, and last
// the CRC of the main entry, which has to be unpacked for it. The order also means that the
// operator is asked about a firmware reduction before its content has been verified.
int ProjectUpdate::checkZip(const QString &archive, int kind)
{
    if (!QFileInfo::exists(archive))
        return Missing;
    SafeZipExtractor zip(archive);
    if (!zip.check()) {
        PanelAutostartMetaDate::log(0, "archive refused: %s", qPrintable(zip.errorString()));
        return BadArchive;
    }
    const QString versionFile = QDir(m_tmp).filePath(QStringLiteral("version"));
    VersionFileRecord record;
    if (!zip.extractFile(QStringLiteral("version"), versionFile) || !VersionFileRecord::read(versionFile, &record))
        return BadArchive;
    // A marker record only points on: the real record is then in the entry "newVersion", and it
    // replaces the one just read.
    if (record.isMarker()) {
        const QString newVersion = QDir(m_tmp).filePath(QStringLiteral("newVersion"));
        if (!zip.extractFile(QStringLiteral("newVersion"), newVersion) || !VersionFileRecord::read(newVersion, &record))
            return BadArchive;
    }
    if (record.kind != quint32(kind))
        return BadArchive;
    // Shown to the operator when the archive is refused for its version.
    HMIMetaInfo::setProjectAndFrimwareVersion(versionText(record.version), versionText(m_runtime));

    QString checked;
    if (kind == ProjectKind) {
        checked = QStringLiteral("runtime.db");
        // The runtime's stamp is compared without its lowest 8 bits, so stamps that differ only
        // there count as the same model.
        if (record.deviceType() != (m_runtime.deviceStamp >> 8))
            return OtherModel;
        // A project must match the runtime in the low 8 bits of the major version, and its low
        // word may be equal to the runtime's or below it, not above.
        if (quint8(record.version.major) != quint8(m_runtime.major) || record.version.lowWord() > m_runtime.lowWord())
            return VersionRefused;
    } else {
        checked = QStringLiteral("firmware");
        m_firmwarePatch = false;
        // Firmware of the same or a newer version skips this whole block and needs no question.
        if (record.version < m_runtime) {
            if (record.version < HMIMetaInfo::exReducedLowerVersion(HMIMetaInfo::deviceType()))
                return VersionRefused;
            const LongVersionInfo forcedFrom{ 0, 9, 0, 4 };
            // Without an `ask` hook the answer counts as no, here and in the question below, so a
            // reduction cannot go through unattended.
            if (m_runtime == forcedFrom
                && !(m_hooks.ask && m_hooks.ask(QStringLiteral("The version is incompatible. Do you want to force upgrade?"))))
                return VersionRefused;
            const LongVersionInfo patchLine{ 1, 2, 0, 30 };
            m_firmwarePatch = record.version < patchLine && !(m_runtime < patchLine);
            // The older firmware keeps its own version file.
            if (m_firmwarePatch)
                QFile::remove(UtilsHelper::boardPath(QStringLiteral("/logs/version.txt")));
            UpdateServerState::setVersionReduction(true);
            UpdateServerState::setGzmod(1);
            const bool yes = m_hooks.ask
                && m_hooks.ask(QStringLiteral("Reducing the version will delete the project, are you sure to reduce the version? "));
            UpdateServerState::setVersionReduction(false);
            if (!yes) {
                // A refused reduction must not leave a later update's script patched.
                m_firmwarePatch = false;
                return VersionRefused;
            }
        }
    }
    // A project without its database would leave the panel without a project.
    if (kind == ProjectKind && !zip.entries().contains(checked))
        return NoDatabase;
    const QString entry = QDir(m_tmp).filePath(checked);
    quint32 crc = 0;
    // The CRC in the version record is taken over the unpacked entry and is compared in addition
    // to the archive's own checksums.
    if (!zip.extractFile(checked, entry) || !DataChecker::getFileCRC(entry, &crc) || crc != record.crc) {
        if (kind == ProjectKind)
            QFile::remove(entry);
        return BadArchive;
    }
    // The unpacked database was needed for its CRC alone. An unpacked firmware stays in the tmp
    // folder, because checkFlashSpace opens it as an archive of its own.
    if (kind == ProjectKind)
        QFile::remove(entry);
    return Ok;
}

// For firmware, checkZip must have run first, since it leaves the unpacked "firmware" entry in the
// tmp folder that is read here.
int ProjectUpdate::checkFlashSpace(const QString &archive, int spaceKind, qint64 alsoFreed)
{
    SafeZipExtractor zip(archive);
    if (!zip.check())
        return BadArchive;
    // The "firmware" entry is left out of the sum, as its packed size says little about the room
    // it takes; for firmware the sizes of the entries inside it are added instead.
    qint64 needed = zip.uncompressedSize(QStringLiteral("firmware"));
    if (spaceKind == FirmwareSpace) {
        SafeZipExtractor inner(QDir(m_tmp).filePath(QStringLiteral("firmware")));
        if (!inner.check())
            return BadArchive;
        needed += inner.uncompressedSize();
    }
    // Free space is counted in KiB and the need in bytes. The name tests look at the whole path
    // text, so "newproject.zip" counts as a project too.
    qint64 freeKib = UtilsHelper::freeSpace(spaceKind);
    // What the update replaces is freed by it.
    if (archive.contains(QLatin1String("project.zip")))
        freeKib += UtilsHelper::dirFileByteSize(m_project) / 1024;
    else if (archive.contains(QLatin1String("firmware.zip")))
        freeKib += QFileInfo(archive).size() / 1024;
    freeKib += qMax<qint64>(0, alsoFreed) / 1024;
    // Grants 1024 KiB on top of the sum. With 5000 KiB free and an old project of 2000 KiB, room
    // is (7000 + 1024) * 1024 = 8216576 bytes.
    const qint64 room = (freeKib + 1024) * 1024;
    if (room < needed) {
        PanelAutostartMetaDate::log(0, "#########flash is not enough##### %lld %lld", room, needed);
        return NoSpace;
    }
    return Ok;
}

// The options are reset first, so an archive without "runtime.ini" yields all false and inherits
// nothing from an earlier update.
ProjectUpdate::Options ProjectUpdate::readUpdateOptions(const QString &archive)
{
    m_options = Options();
    SafeZipExtractor zip(archive);
    const QString ini = QDir(m_tmp).filePath(QStringLiteral("update-options.ini"));
    if (zip.extractFile(QStringLiteral("runtime.ini"), ini)) {
        QSettings settings(ini, QSettings::IniFormat);
        m_options.clearLogs = settings.value(QStringLiteral("UpdateProject/ClearLogs"), false).toBool();
        m_options.clearRw = settings.value(QStringLiteral("UpdateProject/ClearRw"), false).toBool();
        m_options.retainRecipe = settings.value(QStringLiteral("UpdateProject/RetainRecipe"), false).toBool();
        m_options.retainRecord = settings.value(QStringLiteral("UpdateProject/RetainRecord"), false).toBool();
        QFile::remove(ini);
    }
    return m_options;
}

int ProjectUpdate::updateProject(const QString &archive)
{
    UpdateServerState::setGzmod(1);
    const QString work = QDir(m_tmp).filePath(QStringLiteral("project.zip"));
    // The paths are compared because replaceCopy removes its target first: an archive that already
    // lies at the work path would be deleted before it could be copied.
    if (QFileInfo(archive).absoluteFilePath() != QFileInfo(work).absoluteFilePath()) {
        if (!QFileInfo::exists(archive))
            return fail(Missing, "updateProject : no archive");
        QDir().mkpath(m_tmp);
        if (!replaceCopy(archive, work))
            return fail(ExtractFailed, "updateProject : cannot copy the archive");
    }
    if (!QFileInfo::exists(work))
        return fail(Missing, "updateProject : no archive");
    if (const int code = checkZip(work, ProjectKind))
        return fail(code, "updateProject : checkZip fail");
    if (const int code = checkFlashSpace(work, ProjectSpace))
        return fail(code, "updateProject : flash is not enough");
    readUpdateOptions(work);
    return install(work);
}

// Everything that can be prepared is done in the staged folder; the project folder itself is not
// changed until the two renames. Up to then a failure needs no more than removing the staged
// folder.
int ProjectUpdate::install(const QString &archive)
{
    const QString staged = m_project + QStringLiteral(".new");
    const QString previous = m_project + QStringLiteral(".old");
    // Leftovers of an interrupted run must go: old files in the staged folder would end up in the
    // new project, and a rename onto a folder that is not empty fails.
    UtilsHelper::removeDir(staged);
    UtilsHelper::removeDir(previous);
    SafeZipExtractor zip(archive);
    if (zip.extractAll(staged).isEmpty()) {
        UtilsHelper::removeDir(staged);
        return fail(ExtractFailed, "updateProject : extractDir fail");
    }
    const QString newDb = QDir(staged).filePath(QStringLiteral("runtime.db"));
    if (!QFileInfo::exists(newDb)) {
        UtilsHelper::removeDir(staged);
        return fail(NoDatabase, "updateProject : no runtime.db in the project");
    }
    int result = Ok;
    const QString oldDb = QDir(m_project).filePath(QStringLiteral("runtime.db"));
    // Without an old database there is nothing to keep, and the new one is used as it came.
    if ((m_options.retainRecord || m_options.retainRecipe) && QFileInfo::exists(oldDb)) {
        KeptTablesMerge merge(newDb, oldDb);
        if (!merge.run(m_options.retainRecord, m_options.retainRecipe)) {
            PanelAutostartMetaDate::log(0, "updateProject : kept tables not merged: %s", qPrintable(merge.errorString()));
            // The old records stay at hand beside the new project.
            replaceCopy(oldDb, QDir(staged).filePath(QStringLiteral("runtime.db.kept")));
            // The install goes on after a failed merge and returns MergeFailed at its end, so a
            // result other than Ok does not by itself mean that the old project is still in place.
            result = MergeFailed;
        }
    }
    // A boot logo that came with the project goes to the board, not into the project.
    const QString logo = QDir(staged).filePath(QStringLiteral("logo.hex"));
    if (QFileInfo::exists(logo)) {
        UtilsHelper::FlashLogo(logo);
        QFile::remove(logo);
    }
    // The settings the PC tool sent, kept for the upload and as the backup.
    const QString ini = QDir(staged).filePath(QStringLiteral("runtime.ini"));
    // UploadArchive reads the ".upload" copy when it is asked to substitute the settings, and
    // leaves both copies out of what it sends.
    if (QFileInfo::exists(ini)) {
        replaceCopy(ini, ini + QStringLiteral(".bk"));
        replaceCopy(ini, ini + QStringLiteral(".upload"));
    }
    // The staged files should be on the disk before the renames make them the project.
    UtilsHelper::sync();
    // The swap: two renames on one file system.
    const bool hadProject = QFileInfo::exists(m_project);
    if (hadProject && std::rename(QFile::encodeName(m_project).constData(), QFile::encodeName(previous).constData()) != 0) {
        UtilsHelper::removeDir(staged);
        return fail(ExtractFailed, "updateProject : cannot move the old project aside");
    }
    // When the second rename fails, the first is undone, so the panel is not left without a
    // project folder.
    if (std::rename(QFile::encodeName(staged).constData(), QFile::encodeName(m_project).constData()) != 0) {
        if (hadProject)
            std::rename(QFile::encodeName(previous).constData(), QFile::encodeName(m_project).constData());
        UtilsHelper::removeDir(staged);
        return fail(ExtractFailed, "updateProject : cannot put the new project in place");
    }
    UtilsHelper::removeDir(previous);
    UtilsHelper::sync();
    // Set only after the swap, so a failed install asks for no clearing of logs or other data.
    UpdateServerState::setUpdateClearFlags(m_options.clearLogs, m_options.clearRw);
    // The retain wishes hold for one install. They are reset before the `installed` hook runs, so
    // options() shows them as false from there on.
    m_options.retainRecipe = false;
    m_options.retainRecord = false;
    if (m_hooks.installed)
        m_hooks.installed();
    UpdateServerState::setGzmod(0);
    // A parked project is applied at start, when a runtime may run already
    // on the old one.
    if (UpdateServerState::pendingUpdate()) {
        UpdateServerState::setPendingUpdate(false);
        if (m_hooks.stopRuntime)
            m_hooks.stopRuntime();
    }
    if (m_hooks.restartRuntime)
        m_hooks.restartRuntime();
    return result;
}
