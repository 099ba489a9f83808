#ifndef VELANTRAUDRUNTIMEPLUGIN_H
#define VELANTRAUDRUNTIMEPLUGIN_H

#include "UnifiedDevicesInterface.h"

#include <QList>
#include <QObject>

#include <memory>

namespace UDRuntime {
class CommunicationDeviceFactory;
}

// The protocol plug-in: on load it registers one factory per driver it
// carries, in the order of the driver table; a driver name that is already
// taken makes the whole plug-in refuse to load and leaves none of its
// factories registered.
class VelantraUDRuntimePlugin : public QObject, public UnifiedDevicesInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Velantra.KR5500.UnifiedDevices")
    Q_INTERFACES(UnifiedDevicesInterface)

public:
    explicit VelantraUDRuntimePlugin(QObject *parent = nullptr);
    ~VelantraUDRuntimePlugin() override;

    int load(UD::UnifiedDevices *manager) override;
    void unload(UD::UnifiedDevices *manager) override;
    int getInterfaceInfo(void *buffer, int size) override;

    const QList<UDRuntime::CommunicationDeviceFactory *> &factories() const { return *m_factories; }

private:
    // Owned: the factories live as long as the plug-in object.
    std::unique_ptr<QList<UDRuntime::CommunicationDeviceFactory *>> m_factories;
};

#endif
