/*
 * Declares what makes the monitor-id device loadable: a Qt plug-in object, the private part its
 * constructor installs, and the factory that this private part passes to its base class.
 */
#ifndef OMRONEIPMONITORIDTAGSRUNTIMEPLUGIN_H
#define OMRONEIPMONITORIDTAGSRUNTIMEPLUGIN_H

#include "CommunicationDeviceFactory.h"
#include "TagsRuntimePlugin.h"
#include "TagsRuntimePlugin_p.h"

// The factory of "OmronTagsMonitorAccess".
class OmronEipMonitorIdAccessFactory : public UDRuntime::CommunicationDeviceFactory
{
public:
    OmronEipMonitorIdAccessFactory();
    UDRuntime::CommunicationDevice *create(int connectionId) override;
};

// Supplies the base with the factory and a description text, and adds no state.
class OmronEipMonitorIdTagsRuntimePlugin_p : public TagsRuntimePlugin_p
{
public:
    OmronEipMonitorIdTagsRuntimePlugin_p();
};

// The plug-in that keeps "OmronTagsMonitorAccess" registered while it is loaded.
class OmronEipMonitorIdTagsRuntimePlugin : public TagsRuntimePlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Velantra.KR5500.UnifiedDevices")

public:
    OmronEipMonitorIdTagsRuntimePlugin();
};

#endif // OMRONEIPMONITORIDTAGSRUNTIMEPLUGIN_H
