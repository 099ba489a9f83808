#ifndef TAGSRUNTIMEPLUGIN_H
#define TAGSRUNTIMEPLUGIN_H

#include "UnifiedDevicesInterface.h"

#include <QObject>

#include <memory>

class TagsRuntimePlugin_p;

namespace UDRuntime {
class CommunicationDeviceFactory;
}

// The base of the tags-access plug-ins: a device plug-in that keeps exactly one device
// factory registered while it is loaded. A plug-in derives from it, declares its own
// Q_PLUGIN_METADATA(IID "Velantra.KR5500.UnifiedDevices") and hands its private part
// (which holds the factory) to setPrivate() in its constructor.
class TagsRuntimePlugin : public QObject, public UnifiedDevicesInterface
{
    Q_OBJECT
    Q_INTERFACES(UnifiedDevicesInterface)

public:
    ~TagsRuntimePlugin() override;

    // Registers the factory. 0 when its key is taken already: the line "load error" goes
    // to the device log and the plug-in unloads itself, leaving the other entry alone.
    int load(UD::UnifiedDevices *registry) override;
    // Takes the factory out of the registry when it is the registered one; never deletes it.
    void unload(UD::UnifiedDevices *registry) override;
    // Writes the 204-byte information record; -1, and nothing written, for a buffer
    // that is missing or shorter than the record.
    int getInterfaceInfo(void *buffer, int size) override;

    UDRuntime::CommunicationDeviceFactory *factory() const;

protected:
    TagsRuntimePlugin();
    void setPrivate(std::unique_ptr<TagsRuntimePlugin_p> d);

private:
    std::unique_ptr<TagsRuntimePlugin_p> d;
};

#endif // TAGSRUNTIMEPLUGIN_H
