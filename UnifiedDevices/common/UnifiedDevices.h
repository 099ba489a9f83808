#ifndef UD_UNIFIEDDEVICES_H
#define UD_UNIFIEDDEVICES_H

#include "LogType.h"

#include <QString>

#include <memory>

namespace UDRuntime {
class UnifiedDevices;
}

namespace UD {

class AbstractObject;
class UnifiedDevicesPrivate;

// The process-wide registry of named objects (device factories, transport factories),
// the loader of the device plug-ins, and the log and translation hooks of the device layer.
// The runtime installs its own manager (UDRuntime::UnifiedDevices) with setUd().
//
// Objects are held by reference only: whoever registers an object keeps owning it.
// The registry takes no lock; a manager that registers from several threads serialises itself.
//
// A subclass overriding one log() overload should add `using UD::UnifiedDevices::log;`
// so that the other stays visible.
class UnifiedDevices
{
public:
    UnifiedDevices();
    virtual ~UnifiedDevices();

    UnifiedDevices(const UnifiedDevices &) = delete;
    UnifiedDevices &operator=(const UnifiedDevices &) = delete;

    virtual bool registerObject(AbstractObject *object);
    virtual void unregisterObject(AbstractObject *object, bool deleteIt = false);
    virtual AbstractObject *findObject(const char *key);
    virtual void log(LogType type, const QString &text);
    virtual void log(LogType type, const QString &msg, const QString &file, const QString &func, int line);
    virtual QString translate(const QString &text);

    // The current manager; the library's default instance until setUd() installs another.
    static UnifiedDevices *ud();
    // This manager as the running system's one, or nullptr: asked on every
    // exchange, so a virtual call rather than a cast.
    virtual UDRuntime::UnifiedDevices *runtimeManager() { return nullptr; }
    // Installs a manager; nullptr restores the default instance.
    static void setUd(UnifiedDevices *manager);

    static QString pluginSuffix();
    // Loads every "*.<suffix>" file of the folder except the built-in protocol plug-in.
    void loadPlugins(const QString &folder);
    // True when the plug-in was accepted and stays loaded. A file without
    // plug-in metadata is skipped with a debug line; a plug-in that does not
    // load, or a path that does not exist, is reported as a warning.
    bool loadOnePlugin(const QString &path);
    void unloadPlugins();
    int loadedPluginCount() const;

private:
    std::unique_ptr<UnifiedDevicesPrivate> d;
};

} // namespace UD

#endif // UD_UNIFIEDDEVICES_H
