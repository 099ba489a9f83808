#include "TagsRuntimePlugin.h"

#include "CommunicationDeviceFactory.h"
#include "PluginInterfaceInfo.h"
#include "TagsRuntimePlugin_p.h"
#include "UnifiedDevices.h"

TagsRuntimePlugin::TagsRuntimePlugin()
    : QObject(nullptr)
{
}

TagsRuntimePlugin::~TagsRuntimePlugin() = default;

void TagsRuntimePlugin::setPrivate(std::unique_ptr<TagsRuntimePlugin_p> priv)
{
    d = std::move(priv);
}

UDRuntime::CommunicationDeviceFactory *TagsRuntimePlugin::factory() const
{
    return d ? d->factory() : nullptr;
}

int TagsRuntimePlugin::load(UD::UnifiedDevices *registry)
{
    if (!registry || !factory())
        return 0;
    if (registry->registerObject(factory()))
        return 1;
    registry->log(UD::LogWarning, QStringLiteral("load error"));
    unload(registry);
    return 0;
}

void TagsRuntimePlugin::unload(UD::UnifiedDevices *registry)
{
    // The registry removes an entry only when it is this very factory, so a plug-in
    // refused for a taken key leaves the other plug-in's factory registered.
    if (registry && factory())
        registry->unregisterObject(factory(), false);
}

int TagsRuntimePlugin::getInterfaceInfo(void *buffer, int size)
{
    // A negative size is refused as well: it would pass a check made on the unsigned value.
    if (!buffer || size < PluginInterfaceInfo::Size)
        return -1;
    PluginInterfaceInfo info;
    info.interfaceType = 1;
    info.interfaceVersion = 1;
    info.version = {{0, 0, 1, 0}};
    info.vendor = QByteArrayLiteral("Velantra");
    if (d)
        info.description = d->description();
    return info.writeTo(buffer, size);
}
