#ifndef PROTOCOLFACTORY_H
#define PROTOCOLFACTORY_H

#include "CommunicationDeviceFactory.h"

// The factory of one driver: registered under "CommunicationDeviceFactory."
// followed by the driver name, it makes a new protocol device of class
// Protocol for a connection. The factory itself holds no data.
template <typename Protocol>
class ProtocolFactory : public UDRuntime::CommunicationDeviceFactory
{
public:
    explicit ProtocolFactory(const QByteArray &driverName)
    {
        setShortName(driverName);
        setFullKey(QByteArrayLiteral("CommunicationDeviceFactory.") + driverName);
    }

    UDRuntime::CommunicationDevice *create(int connectionId) override
    {
        return new Protocol(connectionId);
    }
};

#endif
