/*
 * Ties the lifetime of the tag-access library to the plug-in object and offers the registry one
 * factory that makes a device for a connection id. The constructor starts the library before the
 * factory exists, and the destructor drops the factory before it shuts the library down. The
 * registry gets a plain pointer while the plug-in keeps ownership, so unload has to come before
 * destruction.
 */
#include "CX400TagsRuntimePlugin.h"

#include "CX400TagsAccess.h"
#include "EipLog.h"
#include "PluginInterfaceInfo.h"
#include "UnifiedDevices.h"
#include "VelTagAccess.h"

CX400TagsAccessFactory::CX400TagsAccessFactory()
{
    setShortName("CX400TagsAccess");
    setFullKey("CommunicationDeviceFactory.CX400TagsAccess");
}

UDRuntime::CommunicationDevice *CX400TagsAccessFactory::create(int connectionId)
{
    return new CX400TagsAccess(connectionId);
}

CX400TagsRuntimePlugin::CX400TagsRuntimePlugin()
{
    const int result = InitializeCommunication();
    if (result != 0)
        EipLog::plain(QStringLiteral("init CX400TagsAccess failed,error id:%1").arg(result));
    m_factory = std::make_unique<CX400TagsAccessFactory>();
}

CX400TagsRuntimePlugin::~CX400TagsRuntimePlugin()
{
    m_factory.reset();
    ExitCommunication();
}

int CX400TagsRuntimePlugin::load(UD::UnifiedDevices *registry)
{
    if (!registry)
        return 0;
    if (registry->registerObject(m_factory.get()))
        return 1;
    // A refused registration is undone too, before 0 reports the failure.
    unload(registry);
    return 0;
}

void CX400TagsRuntimePlugin::unload(UD::UnifiedDevices *registry)
{
    if (registry)
        registry->unregisterObject(m_factory.get(), false);
}

int CX400TagsRuntimePlugin::getInterfaceInfo(void *buffer, int size)
{
    // A null or short buffer is left untouched.
    if (!buffer || size < PluginInterfaceInfo::Size)
        return -1;
    PluginInterfaceInfo info;
    info.interfaceType = 1;
    info.interfaceVersion = 1;
    info.version = {{0, 0, 1, 0}};
    info.vendor = QByteArrayLiteral("Velantra");
    info.description = QByteArrayLiteral("CX400 controller tags access");
    return info.writeTo(buffer, size);
}
