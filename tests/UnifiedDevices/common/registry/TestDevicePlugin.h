#ifndef TESTDEVICEPLUGIN_H
#define TESTDEVICEPLUGIN_H

#include "CommunicationDeviceFactory.h"
#include "UnifiedDevicesInterface.h"

#include <QObject>

// A device plug-in built twice by the test tree: once with a full information record,
// once with a record four bytes short (TEST_PLUGIN_INFO_SIZE). It reports load and unload
// through the manager's log so that the test sees which of them the loader called.
class TestDevicePlugin : public QObject, public UnifiedDevicesInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Velantra.KR5500.UnifiedDevices")
    Q_INTERFACES(UnifiedDevicesInterface)

public:
    TestDevicePlugin();
    ~TestDevicePlugin() override;

    int load(UD::UnifiedDevices *manager) override;
    void unload(UD::UnifiedDevices *manager) override;
    int getInterfaceInfo(void *buffer, int size) override;

private:
    class Factory : public UDRuntime::CommunicationDeviceFactory
    {
    public:
        UDRuntime::CommunicationDevice *create(int) override { return nullptr; }
    };

    Factory m_factory;
};

#endif // TESTDEVICEPLUGIN_H
