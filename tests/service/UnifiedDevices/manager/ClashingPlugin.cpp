/*
 * Registers a factory for a driver of its own and then one under a contested name, and backs out
 * of both when either is refused.
 */
#include "ClashingPlugin.h"

#include "PluginInterfaceInfo.h"
#include "UnifiedDevices.h"

ClashingPlugin::Factory::Factory(const QByteArray &driver)
{
    setShortName(driver);
    setFullKey("CommunicationDeviceFactory." + driver);
}

ClashingPlugin::ClashingPlugin()
    : m_own("Clash Own Driver")
    , m_taken("MODBUS TCP/IP")
{
}

ClashingPlugin::~ClashingPlugin() = default;

int ClashingPlugin::load(UD::UnifiedDevices *manager)
{
    if (manager->registerObject(&m_own) && manager->registerObject(&m_taken))
        return 1;
    // Unregisters both factories whichever one failed, so the manager must tolerate being given
    // one it never accepted.
    unload(manager);
    return 0;
}

void ClashingPlugin::unload(UD::UnifiedDevices *manager)
{
    manager->unregisterObject(&m_own, false);
    manager->unregisterObject(&m_taken, false);
}

int ClashingPlugin::getInterfaceInfo(void *buffer, int size)
{
    PluginInterfaceInfo info;
    info.interfaceType = 1;
    info.interfaceVersion = 1;
    info.vendor = "Test";
    const int written = info.writeTo(buffer, size);
    return written > 0 ? written : -1;
}
