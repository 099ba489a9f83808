#ifndef UDRUNTIME_COMMUNICATIONDEVICEFACTORY_H
#define UDRUNTIME_COMMUNICATIONDEVICEFACTORY_H

#include "AbstractObject.h"

namespace UDRuntime {

class CommunicationDevice;

// Creates the protocol device of one driver; registered by its plug-in under
// "CommunicationDeviceFactory." followed by the driver name (the short name).
class CommunicationDeviceFactory : public UD::AbstractObject
{
public:
    CommunicationDeviceFactory() = default;
    ~CommunicationDeviceFactory() override = default;

    // A new device for the connection; the caller owns it.
    virtual CommunicationDevice *create(int connectionId) = 0;
};

} // namespace UDRuntime

#endif
