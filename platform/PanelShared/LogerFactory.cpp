/*
 * Keeps a fixed table of numbered loggers behind one mutex and forwards level names, levels and
 * formatted messages to them. A slot is filled by setLogerPath or registerLoger; log() then finds
 * it by id and writes under the same lock. Level names are also remembered in the table, so a
 * logger that setLogerPath creates later starts with them.
 */
#include "LogerFactory.h"
#include "TLoger.h"
#include "UtilsHelper.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>

#include <cstdarg>
#include <memory>

namespace {

struct LevelName
{
    int level;
    QByteArray name;
};

// `loger` is the pointer in use. `owned` is set only for a logger created here, so resetting it
// does not delete one registered from outside.
struct Slot
{
    std::unique_ptr<TLoger> owned;
    TLoger *loger = nullptr;
};

struct Registry
{
    QMutex mutex;
    Slot entries[LogerFactory::kMaxLogers];
    QList<LevelName> levelNames;
};

// Built on the first call, so it is ready whichever method runs first.
Registry &registry()
{
    static Registry r;
    return r;
}

bool validId(int id)
{
    return id >= 0 && id < LogerFactory::kMaxLogers;
}

void applyLevelNames(TLoger *loger, const QList<LevelName> &names)
{
    for (const LevelName &n : names)
        loger->setLevelName(n.level, n.name.constData());
}

} // namespace

void LogerFactory::initDefaultLevelName()
{
    setLevelName(0, "ERROR");
    setLevelName(1, "operation");
    setLevelName(2, "action");
    setLevelName(3, "log");
}

void LogerFactory::setLevelName(int level, const char *name)
{
    Registry &r = registry();
    QMutexLocker guard(&r.mutex);
    // A null name is stored as empty text, so the loggers get a valid string either way.
    const QByteArray text = name ? QByteArray(name) : QByteArray();
    bool replaced = false;
    for (LevelName &n : r.levelNames) {
        if (n.level == level) {
            n.name = text;
            replaced = true;
        }
    }
    if (!replaced)
        r.levelNames.append(LevelName { level, text });
    for (Slot &s : r.entries) {
        if (s.loger)
            s.loger->setLevelName(level, text.constData());
    }
}

QString LogerFactory::pathFromAppName(const QString &appPath)
{
    // Only the last suffix is dropped: "/opt/panel.v2.exe" gives "panel.v2".
    const QString name = QFileInfo(appPath).completeBaseName();
    return UtilsHelper::boardPath(QStringLiteral("/logs/") + (name.isEmpty() ? QStringLiteral("panel") : name));
}

bool LogerFactory::setLogerPath(int id, const QString &file)
{
    if (!validId(id) || file.isEmpty())
        return false;
    QDir().mkpath(QFileInfo(file).absolutePath());
    Registry &r = registry();
    QMutexLocker guard(&r.mutex);
    Slot &s = r.entries[id];
    if (!s.loger) {
        s.owned = std::make_unique<TLoger>();
        s.loger = s.owned.get();
        // Needed only for a new logger; a repeated call for the same id keeps the logger and
        // changes just its file.
        applyLevelNames(s.loger, r.levelNames);
    }
    s.loger->setFileName(file);
    return true;
}

void LogerFactory::registerLoger(int id, TLoger *loger)
{
    if (!validId(id))
        return;
    Registry &r = registry();
    QMutexLocker guard(&r.mutex);
    Slot &s = r.entries[id];
    // Deletes a logger made here for this id, so a pointer to it obtained earlier from loger()
    // becomes invalid.
    s.owned.reset();
    s.loger = loger;
}

void LogerFactory::unregisterLoger(int id)
{
    registerLoger(id, nullptr);
}

TLoger *LogerFactory::loger(int id)
{
    if (!validId(id))
        return nullptr;
    Registry &r = registry();
    QMutexLocker guard(&r.mutex);
    return r.entries[id].loger;
}

void LogerFactory::setLogerLevel(int id, int level)
{
    if (!validId(id))
        return;
    Registry &r = registry();
    QMutexLocker guard(&r.mutex);
    if (TLoger *l = r.entries[id].loger)
        l->setLevel(level);
}

void LogerFactory::log(int id, int level, const char *format, ...)
{
    if (!validId(id) || !format)
        return;
    // held while writing, so clear() cannot delete the logger under us
    Registry &r = registry();
    QMutexLocker guard(&r.mutex);
    TLoger *l = r.entries[id].loger;
    if (!l)
        return;
    va_list args;
    va_start(args, format);
    // The mutex is not recursive: logArgs must not call back into LogerFactory, or the thread
    // would deadlock.
    l->logArgs(level, format, args);
    va_end(args);
}

void LogerFactory::clear()
{
    Registry &r = registry();
    QMutexLocker guard(&r.mutex);
    // The level names stay, so loggers created afterwards still receive them.
    for (Slot &s : r.entries) {
        s.loger = nullptr;
        s.owned.reset();
    }
}
