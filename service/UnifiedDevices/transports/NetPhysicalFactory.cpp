/*
 * Gives the Ethernet factory its names and makes a new NetPhyDevice on each create call, keeping
 * no pointer to it.
 */
#include "NetPhysicalFactory.h"
#include "NetPhyDevice.h"

NetPhysicalFactory::NetPhysicalFactory()
{
    setShortName(QByteArrayLiteral("Ethernet"));
    setFullKey(QByteArrayLiteral("PhysicalDeviceFactory.Velantra.Ethernet"));
}

NetPhysicalFactory::~NetPhysicalFactory() = default;

UDRuntime::PhysicalDevice *NetPhysicalFactory::create()
{
    return new NetPhyDevice();
}

QByteArray NetPhysicalFactory::type()
{
    return QByteArray(TypeEthernet);
}
