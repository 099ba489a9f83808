#ifndef UDRUNTIME_PHYSICALDEVICEFACTORY_H
#define UDRUNTIME_PHYSICALDEVICEFACTORY_H

#include "AbstractObject.h"

namespace UDRuntime {

class PhysicalDevice;

// Creates transports of one type; the runtime registers one factory per type.
class PhysicalDeviceFactory : public UD::AbstractObject
{
public:
    static constexpr const char TypeSerial[] = "SerialPort";
    static constexpr const char TypeEthernet[] = "Ethernet";
    static constexpr const char TypeInternal[] = "Internal";

    PhysicalDeviceFactory() = default;
    ~PhysicalDeviceFactory() override;

    // A new transport, owned by the caller.
    virtual PhysicalDevice *create() = 0;
    // One of TypeSerial, TypeEthernet, TypeInternal.
    virtual QByteArray type() = 0;
};

} // namespace UDRuntime

#endif // UDRUNTIME_PHYSICALDEVICEFACTORY_H
