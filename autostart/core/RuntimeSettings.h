#ifndef RUNTIMESETTINGS_H
#define RUNTIMESETTINGS_H

#include <QtCore/QSettings>
#include <QtCore/QString>
#include <QtCore/QVariant>

// One row of the settings key table: where a key lives (the project's
// runtime.ini or the supervisor's own INI) and its default.
struct SettingsKeyInfo
{
    const char *key;
    bool project;
    const char *defaultValue;
};

// Every setting of the supervisor and of its settings pages, by key. The key
// table decides whether a key lives in the project's runtime.ini (it travels
// with the project and PanelRuntime reads it too) or in the supervisor's own
// INI beside the program ("<program name>.ini"); keys not in the table live
// in the own INI with the empty text as default. Values are stored as they
// are given: path keys hold board paths ("/home/velantra/default/"), resolved
// with boardFolder().
//
// An instance is the project's runtime.ini (HMIMetaInfo::projectPath, UTF-8).
// Project keys go through a fresh instance at every call, so every read sees
// the file on disk and every write is flushed at once; own keys go through one
// long-lived QSettings, guarded by a lock (the watchdog thread reads it too).
// Every write is followed by a file-system sync. Values are never logged
// (passwords are among them).
class RuntimeSettings : public QSettings
{
public:
    RuntimeSettings();
    ~RuntimeSettings() override;

    static QVariant getValue(const char *key);
    static QVariant value(const char *key, const QVariant &defaultValue);
    // False when refused: a project key while no project folder is known
    // (HMIMetaInfo::projectPath empty) is neither written nor read (reads
    // give the default).
    static bool setValue(const char *key, const QVariant &value);
    static bool contains(const char *key);
    static bool isProjectKey(const char *key);
    static QString defaultValue(const char *key);

    // The one check of a stored password ("/password/local", "/password/download"
    // ...): an empty setting takes only an empty entry; a clear value (older
    // file, PC tool, the documented default) is replaced by its digest at its
    // first match. The entry and the value are never logged; a log line says
    // only that the built-in default still holds.
    static bool checkPassword(const char *key, const QString &entry);
    // Stores the digest of `password` (empty stays empty).
    static void setPassword(const char *key, const QString &password);

    // A path key's folder below PANEL_ROOT, with a trailing "/".
    static QString boardFolder(const char *key);

    // The own INI: the program folder unless a test chose another.
    static void setSystemSettingsFolder(const QString &folder);
    static QString systemSettingsFile();
    static void releaseSystemSettings();

    static QString modelName(int deviceType);

    // Start-up repair of the project's runtime.ini (folder from
    // /path/project): a file that lacks "UpdateProject/ClearLogs" or holds
    // fewer than 10 keys, an empty one or a missing one is replaced by
    // runtime.ini.bk, copied to a temporary file and renamed into place.
    // Without a backup the file stays as it is (and the fact is logged).
    // True when a repair was made.
    static bool checkRuntimeIni();

    // The key table, ending with a row whose key is null.
    static const SettingsKeyInfo *keyTable();
};

// With `add`: an empty path becomes "./", a path ending in "\" or "/" stays,
// any other gets "/". Without: one trailing "\" or "/" is removed.
void fixPathSeparator(QString &path, bool add);

#endif
