#ifndef CX400TAGSRUNTIMEPLUGIN_H
#define CX400TAGSRUNTIMEPLUGIN_H

#include "CommunicationDeviceFactory.h"
#include "UnifiedDevicesInterface.h"

#include <QObject>

#include <memory>

// The factory of "CX400TagsAccess".
class CX400TagsAccessFactory : public UDRuntime::CommunicationDeviceFactory
{
public:
    CX400TagsAccessFactory();
    UDRuntime::CommunicationDevice *create(int connectionId) override;
};

// The controller tags plug-in: starts the tag-access library (a failure is logged, the
// plug-in loads all the same: its devices then fail to connect) and keeps
// "CX400TagsAccess" registered while it is loaded.
class CX400TagsRuntimePlugin : public QObject, public UnifiedDevicesInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Velantra.KR5500.UnifiedDevices")
    Q_INTERFACES(UnifiedDevicesInterface)

public:
    CX400TagsRuntimePlugin();
    ~CX400TagsRuntimePlugin() override;

    int load(UD::UnifiedDevices *registry) override;
    void unload(UD::UnifiedDevices *registry) override;
    int getInterfaceInfo(void *buffer, int size) override;

private:
    std::unique_ptr<CX400TagsAccessFactory> m_factory;
};

#endif // CX400TAGSRUNTIMEPLUGIN_H
