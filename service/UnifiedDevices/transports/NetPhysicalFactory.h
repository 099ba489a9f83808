#ifndef NETPHYSICALFACTORY_H
#define NETPHYSICALFACTORY_H

#include "PhysicalDeviceFactory.h"

// Creates the transport of an Ethernet connection; registered as
// "PhysicalDeviceFactory.Velantra.Ethernet" with the short name "Ethernet".
class NetPhysicalFactory : public UDRuntime::PhysicalDeviceFactory
{
public:
    NetPhysicalFactory();
    ~NetPhysicalFactory() override;

    UDRuntime::PhysicalDevice *create() override;
    QByteArray type() override;
};

#endif
