#ifndef OPCUARUNTIMEPLUGIN_H
#define OPCUARUNTIMEPLUGIN_H

#include "TagsRuntimePlugin.h"

// The OPC UA tags plug-in (libUaTagsPlugin): registers the factory of driver
// "OPC UA Client" while it is loaded.
class OPCUARuntimePlugin : public TagsRuntimePlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Velantra.KR5500.UnifiedDevices")

public:
    OPCUARuntimePlugin();
    ~OPCUARuntimePlugin() override;
};

#endif
