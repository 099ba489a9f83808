#ifndef LOGERFACTORY_H
#define LOGERFACTORY_H

#include "PanelSharedGlobal.h"
#include <QtCore/QString>

class TLoger;

// Numbered loggers of a program (0 to kMaxLogers-1). A logger is either
// created here by setLogerPath (owned) or registered from outside (not owned).
// Default level names: 0 "ERROR", 1 "operation", 2 "action", 3 "log".
class PANELSHARED_EXPORT LogerFactory
{
public:
    static constexpr int kMaxLogers = 16;

    LogerFactory() = delete;

    static void initDefaultLevelName();
    // Level name used by every logger created or registered afterwards, and by those existing.
    static void setLevelName(int level, const char *name);
    // The log folder of a program given its path: "/logs/<program name>" resolved below PANEL_ROOT.
    static QString pathFromAppName(const QString &appPath);
    // Creates (or re-targets) logger `id` on `file`; folders are created.
    static bool setLogerPath(int id, const QString &file);
    static void registerLoger(int id, TLoger *loger);
    static void unregisterLoger(int id);
    static TLoger *loger(int id);
    // -1 switches the logger off.
    static void setLogerLevel(int id, int level);
    static void log(int id, int level, const char *format, ...) Q_ATTRIBUTE_FORMAT_PRINTF(3, 4);
    // Deletes the owned loggers and forgets the registered ones.
    static void clear();
};

#endif
