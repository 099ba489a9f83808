/*
 * Hands the tags plug-in base a private object that carries the device factory; connection ids
 * reach that factory's create, which builds the devices.
 */
#include "OmronEipMonitorIdTagsRuntimePlugin.h"

#include "OmronEipMonitorIdTagsAccess.h"

OmronEipMonitorIdAccessFactory::OmronEipMonitorIdAccessFactory()
{
    setShortName("OmronTagsMonitorAccess");
    setFullKey("CommunicationDeviceFactory.OmronTagsMonitorAccess");
}

// Builds a new device on each call and keeps no pointer to it.
UDRuntime::CommunicationDevice *OmronEipMonitorIdAccessFactory::create(int connectionId)
{
    return new OmronEipMonitorIdTagsAccess(connectionId);
}

OmronEipMonitorIdTagsRuntimePlugin_p::OmronEipMonitorIdTagsRuntimePlugin_p()
    : TagsRuntimePlugin_p(std::make_unique<OmronEipMonitorIdAccessFactory>(),
                          QByteArrayLiteral("Omron EtherNet/IP tags access by monitor id"))
{
}

OmronEipMonitorIdTagsRuntimePlugin::OmronEipMonitorIdTagsRuntimePlugin()
{
    setPrivate(std::make_unique<OmronEipMonitorIdTagsRuntimePlugin_p>());
}
