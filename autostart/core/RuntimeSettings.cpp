/*
 * Reads and writes settings by key, in one of two INI files that the key table selects. Project
 * keys open a short-lived instance on the project's file; the others share one lazily opened
 * QSettings under a mutex. The getters supply table defaults for missing keys, and writes are
 * synced to their file before returning. Password checks and the start-up repair of the project's
 * file build on the same functions, but the repair finds its folder through a path key of the own
 * INI.
 */
#include "RuntimeSettings.h"

#include "HMIMetaInfo.h"
#include "PanelAutostartMetaDate.h"
#include "PanelDebug.h"
#include "PasswordDigest.h"
#include "FileSync.h"
#include "UtilsHelper.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>
#include <QtCore/QSaveFile>

#include <cstring>
#include <memory>

namespace {

// Rows marked true must stay together at the top, because isProjectKey stops at the first row
// marked false. A project row added below "EnableWifi" would be read from and written to the own
// INI instead. The row with the null key ends every walk and must stay last.
const SettingsKeyInfo kKeyTable[] = {
    { "/password/local", true, "583920" },
    { "/password/upload", true, "" },
    { "/password/download", true, "" },
    { "/password/uploadHistory", true, "" },
    { "/password/disableUpload", true, "false" },
    { "TimeZoneEnable", true, "true" },
    { "TimeZone", true, "UTC" },
    { "NetTiming", true, "true" },
    { "AutoChangeIPEnable", true, "false" },
    { "AutoIp", true, "true" },
    { "MainIPAddress", true, "192.168.1.100" },
    { "MainMaskAddress", true, "255.255.255.0" },
    { "MainGateWayAddress", true, "192.168.1.1" },
    { "AutoChangeIPEnable1", true, "false" },
    { "AutoIp1", true, "true" },
    { "MainIPAddress1", true, "192.168.1.100" },
    { "MainMaskAddress1", true, "255.255.255.0" },
    { "MainGateWayAddress1", true, "192.168.1.1" },
    { "NTP/Enable", true, "false" },
    { "NTP/RunTimeEnable", true, "false" },
    { "NTP/ServerAdress", true, "192.168.1.100" },
    { "NTP/Cycle", true, "5" },
    { "BeepWhenClicked", true, "true" },
    { "BeepAutoStopWhenAlarm", true, "false" },
    { "BeepWhenAlarm", true, "false" },
    { "IsRotate", true, "false" },
    { "StartLanguage", true, "zh_CN" },
    { "CursorVisible", true, "false" },
    { "AdaptiveResolution", true, "false" },
    { "ScreenSaver/SCRWaitTime", true, "3" },
    { "ScreenSaver/BLWaitTime", true, "5" },
    { "ScreenSaver/OnScreenId", true, "-1" },
    { "ScreenList", true, "" },
    { "BlackLight", true, "90" },
    { "Volume", true, "90" },
    { "ShowDownloadPage", true, "true" },
    { "isSkipEnterControlPanel", true, "false" },
    { "isPasswordForFactoryRecovery", true, "false" },
    { "EnableWifi", false, "false" },
    { "/path/tmp", false, "/tmp/" },
    { "/path/temp", false, "/temp/" },
    { "/path/project", false, "/home/velantra/default/" },
    { "/path/firmware", false, "/home/velantra/" },
    { "/path/libs", false, "/qte/" },
    { "/path/logs", false, "/logs/" },
    { "/path/history", false, "/home/velantra/history/" },
    { "/path/backup", false, "/qte/" },
    { "/update/exe", false, "sh" },
    { "/update/version", false, "0" },
    { "/update/status", false, "0" },
    { "/test/MonitorRuntime", false, "true" },
    { nullptr, false, nullptr },
};

struct ModelName
{
    int type;
    const char *name;
};

// The numbers have gaps: 14, for example, has no row, so modelName gives its fallback name for it.
const ModelName kModelNames[] = {
    { 1, "KR5070T" }, { 2, "KR5070E" }, { 3, "KR5100E" }, { 4, "KR5043T" }, { 5, "KR5PC" },
    { 6, "KR5070E_IOT" }, { 7, "KR5070E_IOTWD" }, { 8, "KRP60E" }, { 9, "RA501" }, { 10, "KR5150E" },
    { 11, "KR5070S" }, { 12, "KR5100S" }, { 13, "RA50X" }, { 15, "KR5070T_AC" }, { 16, "KR5043E" },
    { 51, "KR5150P" }, { 100, "KR5070EI-4G_AC" }, { 101, "KR5070SI-4G" }, { 102, "KR5070SI-WIFI" },
    { 103, "KR5070EI-4G" }, { 104, "KR5070EI-WIFI" }, { 105, "KR5100EI-4G" }, { 106, "KR5100EI-WIFI" },
    { 107, "KRU5070EI" }, { 108, "KRU5070E" }, { 109, "KRU5070E-WQX" }, { 110, "KR5070S-QN1" },
    { 111, "KR5070T_AC-QN1" }, { 112, "KR5070E-QN1" }, { 113, "KR5100E-QN1" }, { 114, "KR5100E_2E" },
    { 115, "KRU5070E-SQX" }, { 116, "KRS5070S" }, { 117, "KRS5070E" }, { 118, "KRS5070SH" },
    { 119, "KRS5070EH" }, { 120, "KRS5100S" }, { 121, "KRS5100E" }, { 200, "JX01_70E" },
};

// The marker key itself counts, so the marker and nine others are just enough.
constexpr int kIntactMinimumKeys = 10;
constexpr char kIntactMarkerKey[] = "UpdateProject/ClearLogs";

// Guards both the object and the folder below; a change of folder has to replace them together.
QMutex g_systemLock;
// Opened at first use and dropped by a folder change or a release; the next access opens it again.
std::unique_ptr<QSettings> g_system;
QString g_systemFolder;

// Empty while no project folder is known: an empty folder must not turn
// into "/runtime.ini" at the file system's root.
QString projectIniPath()
{
    const QString folder = HMIMetaInfo::projectPath();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/runtime.ini");
}

bool projectIniKnown()
{
    return !HMIMetaInfo::projectPath().isEmpty();
}

// Under g_systemLock.
QSettings &systemSettings()
{
    // The returned reference is good only while the caller holds the lock, since a folder change
    // or a release destroys the object.
    if (!g_system) {
        // An application named "demo" in "/opt/demo" uses "/opt/demo/demo.ini", so the application
        // name has to be set before the first access.
        const QString folder = g_systemFolder.isEmpty() ? QCoreApplication::applicationDirPath() : g_systemFolder;
        g_system = std::make_unique<QSettings>(
            folder + QLatin1Char('/') + QCoreApplication::applicationName() + QStringLiteral(".ini"),
            QSettings::IniFormat);
        // Set before any value is accessed, so that non-ASCII text is decoded and written as
        // UTF-8.
        g_system->setIniCodec("UTF-8");
    }
    return *g_system;
}

// Matches the exact text, case included; the key must not be null, which the callers check first.
const SettingsKeyInfo *findRow(const char *key)
{
    for (const SettingsKeyInfo *row = kKeyTable; row->key; ++row) {
        if (std::strcmp(row->key, key) == 0)
            return row;
    }
    return nullptr;
}

} // namespace

// The path is taken at construction, so an instance stays on the folder known then and a later
// project folder reaches only new instances.
RuntimeSettings::RuntimeSettings()
    : QSettings(projectIniPath(), QSettings::IniFormat)
{
    setIniCodec("UTF-8");
}

RuntimeSettings::~RuntimeSettings() = default;

const SettingsKeyInfo *RuntimeSettings::keyTable()
{
    return kKeyTable;
}

bool RuntimeSettings::isProjectKey(const char *key)
{
    if (!key)
        return false;
    // Project rows come first: the walk ends at the first own row.
    for (const SettingsKeyInfo *row = kKeyTable; row->key && row->project; ++row) {
        if (std::strcmp(row->key, key) == 0)
            return true;
    }
    return false;
}

// Goes through getValue, so a password missing from the file is compared with its table default.
// An entry is verified first and only then used to replace a clear value; the other order would
// store a wrong entry as the new password.
bool RuntimeSettings::checkPassword(const char *key, const QString &entry)
{
    const QString stored = getValue(key).toString();
    if (stored.isEmpty())
        return entry.isEmpty();
    if (!PasswordDigest::verify(entry, stored))
        return false;
    if (!PasswordDigest::isStoredForm(stored))
        setPassword(key, entry);
    if (entry == defaultValue(key))
        PanelAutostartMetaDate::log(1, "%s is still the built-in default: change it", key);
    return true;
}

void RuntimeSettings::setPassword(const char *key, const QString &password)
{
    // An empty password is stored as empty text, not as a digest, because checkPassword recognises
    // "no password" by the empty setting.
    setValue(key, password.isEmpty() ? QString() : PasswordDigest::hash(password));
}

QString RuntimeSettings::defaultValue(const char *key)
{
    // A null or unknown key gives an empty string, so callers need not tell the two apart.
    const SettingsKeyInfo *row = key ? findRow(key) : nullptr;
    return row ? QString::fromLatin1(row->defaultValue) : QString();
}

QVariant RuntimeSettings::value(const char *key, const QVariant &defaultValue)
{
    if (!key)
        return defaultValue;
    const QString name = QString::fromLatin1(key);
    if (isProjectKey(key)) {
        if (!projectIniKnown())
            return defaultValue;
        RuntimeSettings project;
        // The base class has to be named: the static value() of this class hides the one of
        // QSettings. The same holds for setValue() and contains() below.
        return project.QSettings::value(name, defaultValue);
    }
    QMutexLocker guard(&g_systemLock);
    return systemSettings().value(name, defaultValue);
}

QVariant RuntimeSettings::getValue(const char *key)
{
    // The default arrives as text: a missing "NTP/Cycle" gives "5", which the caller converts. A
    // key present with an empty value gives that empty value, not the default.
    return value(key, QVariant(defaultValue(key)));
}

// False stands for a refusal, that is a null key or a project key without a folder; it does not
// report the result of the disk write.
bool RuntimeSettings::setValue(const char *key, const QVariant &value)
{
    if (!key)
        return false;
    const QString name = QString::fromLatin1(key);
    // Only the file written is synced: a whole-disk flush holds the GUI
    // thread for seconds when the disk is busy.
    if (isProjectKey(key)) {
        if (!projectIniKnown()) {
            PanelAutostartMetaDate::log(0, "no project folder yet: %s not written", key);
            PANEL_WARNING << "no project folder yet:" << key << "not written";
            return false;
        }
        RuntimeSettings project;
        project.QSettings::setValue(name, value);
        // Comes before the file flush: sync() moves the changes from memory into the file, and
        // only then is there something to flush.
        project.sync();
        FileSync::syncFile(project.fileName());
    } else {
        // Held through the flush, so a folder change cannot destroy the object between the write
        // and the use of its file name.
        QMutexLocker guard(&g_systemLock);
        QSettings &own = systemSettings();
        own.setValue(name, value);
        own.sync();
        FileSync::syncFile(own.fileName());
    }
    return true;
}

// Tells whether the file holds the key. One that has only a table default gives false, although
// getValue returns a value for it.
bool RuntimeSettings::contains(const char *key)
{
    if (!key)
        return false;
    const QString name = QString::fromLatin1(key);
    if (isProjectKey(key)) {
        if (!projectIniKnown())
            return false;
        RuntimeSettings project;
        return project.QSettings::contains(name);
    }
    QMutexLocker guard(&g_systemLock);
    return systemSettings().contains(name);
}

QString RuntimeSettings::boardFolder(const char *key)
{
    // The separator is added after the mapping to the board path, so callers can append a file
    // name directly, as checkRuntimeIni does.
    QString folder = UtilsHelper::boardPath(getValue(key).toString());
    fixPathSeparator(folder, true);
    return folder;
}

void RuntimeSettings::setSystemSettingsFolder(const QString &folder)
{
    QMutexLocker guard(&g_systemLock);
    // Destroying the object writes its pending changes to the old file; the next access opens the
    // INI in the new folder.
    g_system.reset();
    g_systemFolder = folder;
}

QString RuntimeSettings::systemSettingsFile()
{
    QMutexLocker guard(&g_systemLock);
    // Opens the own INI when it is not open yet, since the name comes from the object.
    return systemSettings().fileName();
}

void RuntimeSettings::releaseSystemSettings()
{
    QString file;
    {
        QMutexLocker guard(&g_systemLock);
        // Only an object that exists is asked for its name; a release must not open the file just
        // to close it.
        if (g_system)
            file = g_system->fileName();
        g_system.reset();
    }
    // Runs after the destructor has written the pending changes, and outside the lock so that
    // other threads do not wait for the disk.
    if (!file.isEmpty())
        FileSync::syncFile(file);
}

QString RuntimeSettings::modelName(int deviceType)
{
    for (const ModelName &model : kModelNames) {
        if (model.type == deviceType)
            return QString::fromLatin1(model.name);
    }
    return QStringLiteral("Velantra");
}

bool RuntimeSettings::checkRuntimeIni()
{
    // Taken from the own INI rather than from HMIMetaInfo, so the repair does not depend on the
    // project folder being known there.
    const QString folder = boardFolder("/path/project");
    const QString path = folder + QStringLiteral("runtime.ini");
    const QFileInfo info(path);
    if (info.exists() && info.size() > 0) {
        QSettings ini(path, QSettings::IniFormat);
        ini.setIniCodec("UTF-8");
        // False here means that the file is intact and nothing was done. Both tests are needed: a
        // file cut short may still hold the marker, and one with many keys may lack it.
        if (ini.contains(QLatin1String(kIntactMarkerKey)) && ini.allKeys().size() >= kIntactMinimumKeys)
            return false;
    }
    QFile backup(folder + QStringLiteral("runtime.ini.bk"));
    if (!backup.open(QIODevice::ReadOnly)) {
        PanelAutostartMetaDate::log(0, "runtime.ini damaged or missing and no runtime.ini.bk: kept as it is");
        PANEL_WARNING << "runtime.ini of" << folder << "damaged or missing, and no backup: kept as it is";
        return false;
    }
    // Copied beside it and renamed into place: a cut copy never replaces the file.
    QSaveFile target(path);
    // The steps run in order and stop at the first failure. Until commit() renames the temporary
    // file, the old runtime.ini is untouched, and a failed attempt leaves it in place.
    if (!target.open(QIODevice::WriteOnly) || target.write(backup.readAll()) < 0 || !target.commit()) {
        PANEL_WARNING << "runtime.ini of" << folder << "could not be restored:" << target.errorString();
        return false;
    }
    PanelAutostartMetaDate::log(1, "runtime.ini restored from runtime.ini.bk");
    // Flushed after the rename, when the path leads to the restored content.
    FileSync::syncFile(path);
    return true;
}

// Looks at the last character alone: without `add`, "/logs//" becomes "/logs/" and "/" becomes
// empty.
void fixPathSeparator(QString &path, bool add)
{
    const bool ends = path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'));
    if (add) {
        if (path.isEmpty())
            path = QStringLiteral("./");
        else if (!ends)
            path += QLatin1Char('/');
    } else if (ends) {
        path.chop(1);
    }
}
