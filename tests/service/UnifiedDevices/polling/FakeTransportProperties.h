#ifndef FAKETRANSPORTPROPERTIES_H
#define FAKETRANSPORTPROPERTIES_H

#include "UDObject.h"

#include <QString>

// The properties the panel's serial and network transports declare, with their
// defaults, for fakes that stand in for those transports.
struct FakeTransportProperties
{
    static void addSerial(UD::UDObject &device)
    {
        device.addProperty("timeout", 200);
        device.addProperty("baudRate", 9600);
        device.addProperty("parity", QStringLiteral("none"));
        device.addProperty("dataBits", 8);
        device.addProperty("stopBits", 1);
        device.addProperty("flowControl", QStringLiteral("off"));
        device.addProperty("mode", QStringLiteral("RS232"));
    }

    static void addEthernet(UD::UDObject &device)
    {
        device.addProperty("ip", QStringLiteral("192.168.0.100"));
        device.addProperty("port", 502);
        device.addProperty("timeout", 0);
    }

    // The multi-screen link settings both transports carry.
    static void addLink(UD::UDObject &device)
    {
        device.addProperty("DevType", 0);
        device.addProperty("multiscreenFlag", 0);
        device.addProperty("remote_ip", QStringLiteral("192.168.0.100"));
        device.addProperty("remote_port", 502);
        device.addProperty("multiscreen_master", 0);
        device.addProperty("protocol_id", -1);
    }
};

#endif
