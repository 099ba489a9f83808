/*
 * Registers one device factory with the manager that loads the plug-in and withdraws it on unload,
 * logging each step, and describes itself through an information record written into the caller's
 * buffer.
 */
#include "TestDevicePlugin.h"

#include "PluginInterfaceInfo.h"
#include "UnifiedDevices.h"

#ifdef TEST_PLUGIN_UNRESOLVED
// Defined nowhere: the dynamic linker refuses the library, whose metadata stays readable.
extern "C" int udTestPluginMissingSymbol;
#endif

TestDevicePlugin::TestDevicePlugin()
{
    m_factory.setShortName(TEST_PLUGIN_DRIVER);
    m_factory.setFullKey(QByteArray("CommunicationDeviceFactory.") + TEST_PLUGIN_DRIVER);
}

TestDevicePlugin::~TestDevicePlugin() = default;

int TestDevicePlugin::load(UD::UnifiedDevices *manager)
{
    // TEST_PLUGIN_DRIVER must be a string literal, because it is joined to the text at compile
    // time.
    manager->log(UD::LogDebug, QStringLiteral("load " TEST_PLUGIN_DRIVER));
    return manager->registerObject(&m_factory) ? 1 : 0;
}

void TestDevicePlugin::unload(UD::UnifiedDevices *manager)
{
    manager->log(UD::LogDebug, QStringLiteral("unload " TEST_PLUGIN_DRIVER));
    manager->unregisterObject(&m_factory, false);
}

int TestDevicePlugin::getInterfaceInfo(void *buffer, int size)
{
    PluginInterfaceInfo info;
    info.interfaceType = 1;
    info.interfaceVersion = 1;
#ifdef TEST_PLUGIN_UNRESOLVED
    info.interfaceVersion += udTestPluginMissingSymbol;
#endif
    info.version = {{0, 0, 1, 0}};
    info.vendor = "Test vendor";
    info.description = "Device plug-in of the loader tests";
    const int written = info.writeTo(buffer, size);
    // A complete write is reported as TEST_PLUGIN_INFO_SIZE, so the build decides what size the
    // caller sees; other results of writeTo pass through unchanged.
    return written == PluginInterfaceInfo::Size ? TEST_PLUGIN_INFO_SIZE : written;
}
