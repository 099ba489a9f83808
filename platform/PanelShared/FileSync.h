#ifndef FILESYNC_H
#define FILESYNC_H

#include "PanelSharedGlobal.h"
#include <QtCore/QString>

// How written files are made durable.
//
// A settings file saved from a GUI thread is synced on its own (the file and
// its folder): on a busy disk the whole disk's flush (`UtilsHelper::sync`)
// holds the caller for as long as every other writer's pages take, which a
// touch panel shows as a frozen screen. The whole-disk flush stays where the
// whole system's state must be on the disk: before a reboot or power-off,
// after an update, on power failure; where nothing after it waits for it,
// `syncAllInBackground` runs it beside the caller.
class PANELSHARED_EXPORT FileSync
{
public:
    FileSync() = delete;

    // Writes the file's data and its name in its folder through to the disk
    // (a file just created or renamed into place is lost in a power cut
    // until its folder is synced too). False when either cannot be synced,
    // a missing file included.
    static bool syncFile(const QString &path);
    // Writes the names in a folder through to the disk: a file renamed into
    // place there lasts a power cut once this returns true.
    static bool syncFolder(const QString &path);
    // `UtilsHelper::sync` on a worker thread of the global pool (waited for
    // when the application object goes).
    static void syncAllInBackground();

    // How many whole-disk flushes this process ran (counted by `UtilsHelper::sync`).
    static int wholeDiskSyncCount();
    static void countWholeDiskSync();
};

#endif
