/*
 * Names a serial port's factory from its number and builds that port's transport on request.
 */
#include "ComPhysicalFactory.h"
#include "ComPhyDevice.h"

ComPhysicalFactory::ComPhysicalFactory(int port) : m_port(port)
{
    const QByteArray name = QByteArray("COM") + QByteArray::number(port);
    setShortName(name);
    setFullKey(QByteArray("PhysicalDeviceFactory.Velantra.") + name);
}

ComPhysicalFactory::~ComPhysicalFactory() = default;

UDRuntime::PhysicalDevice *ComPhysicalFactory::create()
{
    // Each call makes a new, still closed transport; the factory keeps no pointer to it.
    return new ComPhyDevice(m_port);
}

QByteArray ComPhysicalFactory::type()
{
    return QByteArray(TypeSerial);
}
