#ifndef CLASHINGPLUGIN_H
#define CLASHINGPLUGIN_H

#include "CommunicationDeviceFactory.h"
#include "UnifiedDevicesInterface.h"

#include <QObject>

// A device plug-in that claims a driver name of its own and then one the
// protocol plug-in also carries ("MODBUS TCP/IP"): whichever of the two is
// loaded second must be refused as a whole.
class ClashingPlugin : public QObject, public UnifiedDevicesInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Velantra.KR5500.UnifiedDevices")
    Q_INTERFACES(UnifiedDevicesInterface)

public:
    ClashingPlugin();
    ~ClashingPlugin() override;

    int load(UD::UnifiedDevices *manager) override;
    void unload(UD::UnifiedDevices *manager) override;
    int getInterfaceInfo(void *buffer, int size) override;

private:
    class Factory : public UDRuntime::CommunicationDeviceFactory
    {
    public:
        explicit Factory(const QByteArray &driver);
        UDRuntime::CommunicationDevice *create(int) override { return nullptr; }
    };

    Factory m_own;
    Factory m_taken;
};

#endif
