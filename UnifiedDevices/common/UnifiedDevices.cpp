#include "UnifiedDevices.h"

#include "AbstractObject.h"
#include "PluginInterfaceInfo.h"
#include "UnifiedDevicesInterface.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QPluginLoader>

#include <array>
#include <atomic>

namespace UD {

namespace {

constexpr char kLoaderFile[] = "UnifiedDevices/common/UnifiedDevices";
constexpr int kInfoBufferSize = 2048;
constexpr int kLoadErrorLine = 160;
constexpr int kLoadResultLine = 156;

UnifiedDevices &defaultInstance()
{
    static UnifiedDevices instance;
    return instance;
}

// The installed manager; nullptr stands for the default instance, so that the default
// is created on first use rather than at an unspecified point of library start-up.
std::atomic<UnifiedDevices *> currentManager{nullptr};

UnifiedDevicesInterface *pluginInterface(QPluginLoader *loader)
{
    return qobject_cast<UnifiedDevicesInterface *>(loader->instance());
}

} // namespace

class UnifiedDevicesPrivate
{
public:
    QList<QPluginLoader *> plugins; // load order
    QHash<QString, AbstractObject *> objects;
};

UnifiedDevices::UnifiedDevices()
    : d(std::make_unique<UnifiedDevicesPrivate>())
{
}

UnifiedDevices::~UnifiedDevices()
{
    // A manager that goes away must not stay reachable through ud().
    UnifiedDevices *self = this;
    currentManager.compare_exchange_strong(self, nullptr);
    // Loaders still listed keep their libraries loaded: plug-in code may still be referenced.
    qDeleteAll(d->plugins);
}

UnifiedDevices *UnifiedDevices::ud()
{
    UnifiedDevices *m = currentManager.load();
    return m ? m : &defaultInstance();
}

void UnifiedDevices::setUd(UnifiedDevices *manager)
{
    currentManager.store(manager == &defaultInstance() ? nullptr : manager);
}

bool UnifiedDevices::registerObject(AbstractObject *object)
{
    if (!object)
        return false;
    const QString key = object->registryKey();
    if (d->objects.contains(key))
        return false;
    d->objects.insert(key, object);
    return true;
}

void UnifiedDevices::unregisterObject(AbstractObject *object, bool deleteIt)
{
    if (!object)
        return;
    const auto it = d->objects.find(object->registryKey());
    if (it == d->objects.end() || it.value() != object)
        return;
    d->objects.erase(it);
    if (deleteIt)
        delete object;
}

AbstractObject *UnifiedDevices::findObject(const char *key)
{
    return key ? d->objects.value(QString::fromUtf8(key), nullptr) : nullptr;
}

void UnifiedDevices::log(LogType, const QString &)
{
}

void UnifiedDevices::log(LogType type, const QString &msg, const QString &file, const QString &func, int line)
{
    log(type, QStringLiteral("%1() at %2:%3 %4").arg(func, file, QString::number(line), msg));
}

QString UnifiedDevices::translate(const QString &text)
{
    return text;
}

QString UnifiedDevices::pluginSuffix()
{
    return QStringLiteral("so");
}

void UnifiedDevices::loadPlugins(const QString &folder)
{
    const QDir dir(folder);
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.") + pluginSuffix()}, QDir::Files, QDir::NoSort);
    for (const QFileInfo &file : files) {
        // The built-in protocol plug-in is loaded by the runtime itself, last.
        if (file.fileName().contains(QLatin1String("VelantraUDRuntime"), Qt::CaseInsensitive))
            continue;
        loadOnePlugin(file.absoluteFilePath());
    }
}

bool UnifiedDevices::loadOnePlugin(const QString &path)
{
    auto loader = std::make_unique<QPluginLoader>(path);
    // The program's own libraries share the folder with the plug-ins: a file
    // without plug-in metadata is no plug-in, and no fault. The metadata is
    // read from the file without loading it.
    if (QFileInfo::exists(path) && loader->metaData().isEmpty()) {
        log(LogDebug, QStringLiteral("plugin [%1] skipped: no plugin meta data").arg(path),
            QLatin1String(kLoaderFile), QStringLiteral("loadOnePlugin"), kLoadErrorLine);
        return false;
    }
    if (!loader->load()) {
        log(LogWarning, QStringLiteral("plugin [%1] loaded error:%2").arg(path, loader->errorString()),
            QLatin1String(kLoaderFile), QStringLiteral("loadOnePlugin"), kLoadErrorLine);
        return false;
    }
    UnifiedDevicesInterface *plugin = pluginInterface(loader.get());
    if (!plugin)
        return false; // not a device plug-in: the library stays loaded, nothing to report

    std::array<char, kInfoBufferSize> info{};
    const bool loaded = plugin->getInterfaceInfo(info.data(), kInfoBufferSize) == PluginInterfaceInfo::Size
            && plugin->load(this) != 0;
    if (loaded) {
        d->plugins.append(loader.release());
    } else {
        plugin->unload(this);
        loader->unload();
    }
    log(LogDebug, QStringLiteral("plugin [%1] loaded %2").arg(path, loaded ? QStringLiteral("success") : QStringLiteral("failed")),
        QLatin1String(kLoaderFile), QStringLiteral("loadOnePlugin"), kLoadResultLine);
    return loaded;
}

void UnifiedDevices::unloadPlugins()
{
    const QList<QPluginLoader *> plugins = d->plugins;
    d->plugins.clear();
    for (QPluginLoader *loader : plugins) {
        if (UnifiedDevicesInterface *plugin = pluginInterface(loader))
            plugin->unload(this);
        loader->unload();
        delete loader;
    }
}

int UnifiedDevices::loadedPluginCount() const
{
    return d->plugins.size();
}

} // namespace UD
