#ifndef EXPORTFILETIME_H
#define EXPORTFILETIME_H

#include "PanelSharedGlobal.h"
#include <QtCore/QString>

// Time stamps of exported files.
//
// A USB disk or an SD card is read on a PC that takes its FAT times as local
// time, while the panel's kernel keeps them in UTC. Every file the panel
// exports, and each folder above it, therefore gets the panel's clock plus
// the zone offset written in "/etc/timezone" as its access and modification
// time: set with utimensat on the path itself (no rename, no shell), under
// one process-wide lock.
//
// On a medium the walk upwards ends below its mount point ("/mnt/udisk",
// "/mnt/sdcard", resolved under PANEL_ROOT), which keeps its own time. On
// the panel's flash it ends at the caller's export root (the folder the
// export was asked to write into), which is stamped itself while nothing
// above it is; a flash path without an export root is stamped alone.
//
// True when `path` itself was stamped; a path that no longer exists changes
// nothing and gives false.
PANELSHARED_EXPORT bool fixExportFileTime(const QString &path, bool isFile);
PANELSHARED_EXPORT bool fixExportFileTime(const QString &path, bool isFile, const QString &exportRoot);

// The zone text of "/etc/timezone": the part after the last "TZ='" up to the
// next "'", blanks removed; "UTC" when the file cannot be read.
PANELSHARED_EXPORT QString exportTimeZoneText();
// Seconds east of UTC that a zone text carries: only "UTC+hh:mm" and
// "UTC-hh:mm" forms do ("UTC+08:00" +8 h); any other text (for example
// "UTC+8" or "Asia/Shanghai") gives 0.
PANELSHARED_EXPORT qint64 exportTimeZoneOffset(const QString &zoneText);

#endif
