/*
 * Gives the factory its driver name and key, and creates an OPCUAAccess per call without keeping
 * hold of it.
 */
#include "OPCUACommDevFactory.h"

#include "OPCUAAccess.h"

OPCUACommDevFactory::OPCUACommDevFactory()
{
    setShortName("OPC UA Client");
    setFullKey("CommunicationDeviceFactory.OPC UA Client");
}

OPCUACommDevFactory::~OPCUACommDevFactory() = default;

UDRuntime::CommunicationDevice *OPCUACommDevFactory::create(int connectionId)
{
    return new OPCUAAccess(connectionId);
}
