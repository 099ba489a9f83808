#ifndef OPCUACOMMDEVFACTORY_H
#define OPCUACOMMDEVFACTORY_H

#include "CommunicationDeviceFactory.h"

// Makes the OPC UA device of each connection of driver "OPC UA Client".
class OPCUACommDevFactory : public UDRuntime::CommunicationDeviceFactory
{
public:
    OPCUACommDevFactory();
    ~OPCUACommDevFactory() override;
    UDRuntime::CommunicationDevice *create(int connectionId) override;
};

#endif
