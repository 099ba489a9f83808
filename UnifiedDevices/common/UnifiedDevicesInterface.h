#ifndef UNIFIEDDEVICESINTERFACE_H
#define UNIFIEDDEVICESINTERFACE_H

#include <QtPlugin>

namespace UD {
class UnifiedDevices;
}

#define UnifiedDevicesInterface_iid "Velantra.KR5500.UnifiedDevices"

// The contract of a device plug-in. The loader asks for the 204-byte PluginInterfaceInfo
// record first and accepts the plug-in only when exactly that many bytes were written and
// load() returned non-zero; load() registers the plug-in's factories, unload() removes them.
// A plug-in declares Q_PLUGIN_METADATA(IID "Velantra.KR5500.UnifiedDevices") and
// Q_INTERFACES(UnifiedDevicesInterface).
class UnifiedDevicesInterface
{
public:
    virtual int load(UD::UnifiedDevices *manager) = 0;
    virtual void unload(UD::UnifiedDevices *manager) = 0;
    virtual int getInterfaceInfo(void *buffer, int size) = 0;

protected:
    // The plug-in object is owned and deleted by its QPluginLoader, never through this interface.
    ~UnifiedDevicesInterface() = default;
};

Q_DECLARE_INTERFACE(UnifiedDevicesInterface, "Velantra.KR5500.UnifiedDevices")

#endif // UNIFIEDDEVICESINTERFACE_H
