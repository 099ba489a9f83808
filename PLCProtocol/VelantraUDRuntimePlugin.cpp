/*
 * Creates the factories of the drivers the plug-in carries and hands them to a UnifiedDevices
 * manager. The constructor fills one list, and load() and unload() walk that same list in the same
 * order, so its order decides which driver is offered first. Registration is all or nothing: the
 * first refusal ends the walk and everything is withdrawn again. The factories are created once
 * and survive unload(); only the destructor deletes them, so the manager has to be unloaded before
 * this object goes away.
 */
#include "VelantraUDRuntimePlugin.h"

#include "DeltaAS300Ascii.h"
#include "DeltaAS300Rtu.h"
#include "DeltaAS300Tcp.h"
#include "DeltaDVP.h"
#include "DeltaDVPAscii.h"
#include "FreeTCP.h"
#include "FreeUART.h"
#include "FX1N.h"
#include "FX2N.h"
#include "FX3U.h"
#include "FX5U.h"
#include "FX5UTcpASCII.h"
#include "FX5UTcpBinary.h"
#include "Hollsys.h"
#include "JW984.h"
#include "MelSecAscll.h"
#include "MelSecTcp.h"
#include "ModbusAscii.h"
#include "ModbusRtuFactory.h"
#include "ModbusRtu_Base1.h"
#include "ModbusTcpFactory.h"
#include "ModbusTcp_Base1.h"
#include "MonitorG1M.h"
#include "MonitorG2M.h"
#include "MonitorG3M.h"
#include "OmronFINS.h"
#include "OmronFINSTcp.h"
#include "OmronFINSUdp.h"
#include "OmronHostlink.h"
#include "OmronNtlink.h"
#include "XinjeXc.h"
#include "XinjeXd.h"
#include "XinjeXdTcp.h"
#include "PluginInterfaceInfo.h"
#include "S7300EternetMonitor.h"
#include "S7400EternetMonitor.h"
#include "S7_1200EternetMonitor.h"
#include "S7_200.h"
#include "S7_200SMART_EternetMonitor.h"
#include "S7_200_smart.h"
#include "UnifiedDevices.h"
// The maker's own drives and controllers.
#include "Bx300.h"
#include "Bx300Tcp.h"
#include "Bx300ZLinkTcp.h"
#include "CX350ZLinkTcp.h"
#include "CX405ZLinkTcp.h"
#include "ComBrisk.h"
#include "G3MTcp.h"
#include "G3MZLink.h"
#include "G5MZLink.h"
#include "G5MZLinkTcp.h"
#include "MonitorBrisk.h"
#include "MonitorG5M.h"
#include "Sv250.h"
#include "VdSeries.h"
#include "ZLinkG1M.h"
#include "ZLinkG2M.h"
#include "ZLinkG3M.h"
// Other makers' controllers.
#include "LGXbcCpuDirect.h"
#include "SOHO.h"
#include "KoyoSnK.h"
#include "YaskawaMP3000Extension.h"
#include "YaskawaUdp.h"
#include "Keyence.h"
#include "KeyenceTcp.h"
#include "FATEK.h"
#include "Panasonic.h"
#include "PanasonicEthernet.h"
#include "AIBus.h"
#include "YOKOGAWA_FAM3.h"
#include "YOKOGAWA_FAM3_Tcp.h"
#include "LGMasterKDirect.h"

// The list is filled here in full, before load() can run, and is not changed again until the
// destructor. Nothing is registered yet, so creating the plug-in object has no effect on a
// manager.
VelantraUDRuntimePlugin::VelantraUDRuntimePlugin(QObject *parent)
    : QObject(parent)
    , m_factories(new QList<UDRuntime::CommunicationDeviceFactory *>)
{
    // Driver table order: registration follows it (the row of each driver
    // in the full table behind it).
    m_factories->append(new ModbusRtuFactory);   // 1
    // The trailing numbers exist only as comments; at run time the position alone counts, and row
    // 1 is index 0. A driver inserted in the middle therefore shifts the registration of all that
    // follow, and their numbers have to be adjusted by hand.
    m_factories->append(new ModbusRtu_Base1);    // 2
    m_factories->append(new Bx300);              // 3
    m_factories->append(new Bx300Tcp);           // 4
    m_factories->append(new Bx300ZLinkTcp);      // 5
    m_factories->append(new G3MTcp);             // 6
    m_factories->append(new ZLinkG3M);           // 7
    m_factories->append(new G3MZLink);           // 8
    m_factories->append(new DeltaDVP);           // 9
    m_factories->append(new FATEK);              // 10
    m_factories->append(new Sv250);              // 11
    m_factories->append(new Keyence);            // 12
    m_factories->append(new KeyenceTcp);         // 13
    m_factories->append(new KoyoSnK);            // 14
    m_factories->append(new VdSeries);           // 15
    m_factories->append(new MelSecTcp);          // 16
    m_factories->append(new MelSecAscll);        // 17
    m_factories->append(new FX1N);               // 18
    m_factories->append(new FX2N);               // 19
    m_factories->append(new FX3U);               // 20
    m_factories->append(new FX5U);               // 21
    m_factories->append(new FX5UTcpASCII);       // 22
    m_factories->append(new FX5UTcpBinary);      // 23
    m_factories->append(new ModbusTcpFactory);   // 24
    m_factories->append(new ModbusTcp_Base1);    // 25
    m_factories->append(new MonitorG1M);         // 26
    m_factories->append(new MonitorG2M);         // 27
    m_factories->append(new MonitorG3M);         // 28
    m_factories->append(new MonitorG5M);         // 29
    m_factories->append(new OmronFINS);          // 30
    m_factories->append(new OmronFINSTcp);       // 31
    m_factories->append(new OmronFINSUdp);       // 32
    m_factories->append(new OmronHostlink);      // 33
    m_factories->append(new Panasonic);          // 34
    m_factories->append(new PanasonicEthernet);  // 35
    m_factories->append(new ZLinkG1M);           // 36
    m_factories->append(new ZLinkG2M);           // 37
    m_factories->append(new CX405ZLinkTcp);      // 38
    m_factories->append(new G5MZLink);           // 39
    m_factories->append(new G5MZLinkTcp);        // 40
    m_factories->append(new S7300EternetMonitor);          // 41
    m_factories->append(new S7400EternetMonitor);          // 42
    m_factories->append(new S7_1200EternetMonitor);        // 43
    m_factories->append(new S7_200SMART_EternetMonitor);   // 44
    m_factories->append(new S7_200);                       // 45
    m_factories->append(new S7_200_smart);                 // 46
    // Registers under the name "Xinje XC series", not under its class name; row 47 sits at index
    // 46.
    m_factories->append(new XinjeXc);            // 47
    m_factories->append(new XinjeXd);            // 48
    m_factories->append(new FreeUART);           // 49
    m_factories->append(new FreeTCP);            // 50
    m_factories->append(new JW984);              // 51
    m_factories->append(new YaskawaUdp);         // 52
    m_factories->append(new ModbusAscii);        // 53
    m_factories->append(new DeltaDVPAscii);      // 54
    m_factories->append(new AIBus);              // 55
    m_factories->append(new YOKOGAWA_FAM3);      // 56
    m_factories->append(new YOKOGAWA_FAM3_Tcp);  // 57
    m_factories->append(new Hollsys);            // 58
    m_factories->append(new DeltaAS300Rtu);      // 59
    m_factories->append(new DeltaAS300Ascii);    // 60
    m_factories->append(new DeltaAS300Tcp);      // 61
    m_factories->append(new LGMasterKDirect);    // 62
    m_factories->append(new LGXbcCpuDirect);     // 63
    // The class name and the driver name happen to be the same here, "SOHO".
    m_factories->append(new SOHO);               // 64
    m_factories->append(new MonitorBrisk);       // 65
    m_factories->append(new ComBrisk);           // 66
    m_factories->append(new CX350ZLinkTcp);      // 67
    // The TCP variant of row 48. It has a driver name of its own, "Xinje XD series Tcp", so the
    // two can be registered side by side.
    m_factories->append(new XinjeXdTcp);         // 68
    m_factories->append(new OmronNtlink);        // 69
    // Last in the order: a refusal here still withdraws the 69 factories registered before it.
    m_factories->append(new YaskawaMP3000Extension);   // 70
}

VelantraUDRuntimePlugin::~VelantraUDRuntimePlugin()
{
    // Deletes the factories but does not unregister them. A manager that still holds them would be
    // left with dangling pointers, so unload() has to come first.
    qDeleteAll(*m_factories);
    // Drops the pointers that are now dangling; the list object itself is freed afterwards by the
    // unique_ptr.
    m_factories->clear();
}

int VelantraUDRuntimePlugin::load(UD::UnifiedDevices *manager)
{
    // Without a manager nothing is registered, and the result is the same 0 as for a refused
    // driver.
    if (manager == nullptr)
        return 0;
    // Starts as success, so an empty list would count as loaded.
    int result = 1;
    // qAsConst keeps the range-for from detaching, and so copying, the implicitly shared QList.
    for (UDRuntime::CommunicationDeviceFactory *factory : qAsConst(*m_factories)) {
        result = manager->registerObject(factory) ? 1 : 0;
        if (result == 0)
            break;
    }
    // Goes over the whole list, not just the part that was registered: if row 5 is refused, rows 1
    // to 4 are taken out, and rows 5 to 70 are passed to the manager as well.
    if (result == 0)
        unload(manager);
    return result;
}

// Leaves the factories alive and in the list, so the same objects are there for a later load().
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
    // The size is checked before anything is written, so a buffer that is too small stays
    // untouched and the caller gets -1.
    if (buffer == nullptr || size < PluginInterfaceInfo::Size)
        return -1;
    PluginInterfaceInfo info;
    info.interfaceType = 1;
    info.interfaceVersion = 1;
    info.version = {{0, 0, 1, 0}};
    info.vendor = QByteArrayLiteral("Velantra");
    info.description = QByteArrayLiteral("Velantra PLC and controller drivers for the operator panel. "
                                         "Copyright (C) Velantra. All rights reserved.");
    // On success the caller gets the result of writeTo(), not a fixed code.
    return info.writeTo(buffer, size);
}
