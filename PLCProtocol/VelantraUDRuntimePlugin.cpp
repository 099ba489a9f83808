#include "VelantraUDRuntimePlugin.h"

#include "ModbusRtuFactory.h"
#include "ModbusRtu_Base1.h"
#include "ModbusTcpFactory.h"
#include "ModbusTcp_Base1.h"
#include "PluginInterfaceInfo.h"
#include "S7300EternetMonitor.h"
#include "S7400EternetMonitor.h"
#include "S7_1200EternetMonitor.h"
#include "S7_200.h"
#include "S7_200SMART_EternetMonitor.h"
#include "S7_200_smart.h"
#include "UnifiedDevices.h"

VelantraUDRuntimePlugin::VelantraUDRuntimePlugin(QObject *parent)
    : QObject(parent)
    , m_factories(new QList<UDRuntime::CommunicationDeviceFactory *>)
{
    // Driver table order: registration follows it.
    m_factories->append(new ModbusRtuFactory);
    m_factories->append(new ModbusRtu_Base1);
    m_factories->append(new ModbusTcpFactory);
    m_factories->append(new ModbusTcp_Base1);
    m_factories->append(new S7300EternetMonitor);
    m_factories->append(new S7400EternetMonitor);
    m_factories->append(new S7_1200EternetMonitor);
    m_factories->append(new S7_200SMART_EternetMonitor);
    m_factories->append(new S7_200);
    m_factories->append(new S7_200_smart);
}

VelantraUDRuntimePlugin::~VelantraUDRuntimePlugin()
{
    qDeleteAll(*m_factories);
    m_factories->clear();
}

int VelantraUDRuntimePlugin::load(UD::UnifiedDevices *manager)
{
    if (manager == nullptr)
        return 0;
    int result = 1;
    for (UDRuntime::CommunicationDeviceFactory *factory : qAsConst(*m_factories)) {
        result = manager->registerObject(factory) ? 1 : 0;
        if (result == 0)
            break;
    }
    if (result == 0)
        unload(manager);
    return result;
}

void VelantraUDRuntimePlugin::unload(UD::UnifiedDevices *manager)
{
    if (manager == nullptr)
        return;
    // The registry removes an entry only when it is this very object, so
    // factories that never got in leave another plug-in's entry alone.
    for (UDRuntime::CommunicationDeviceFactory *factory : qAsConst(*m_factories))
        manager->unregisterObject(factory, false);
}

int VelantraUDRuntimePlugin::getInterfaceInfo(void *buffer, int size)
{
    if (buffer == nullptr || size < PluginInterfaceInfo::Size)
        return -1;
    PluginInterfaceInfo info;
    info.interfaceType = 1;
    info.interfaceVersion = 1;
    info.version = {{0, 0, 1, 0}};
    info.vendor = QByteArrayLiteral("Velantra");
    info.description = QByteArrayLiteral("Velantra PLC and controller drivers for the operator panel. "
                                         "Copyright (C) Velantra. All rights reserved.");
    return info.writeTo(buffer, size);
}
