#include "PhysicalDevice.h"

namespace UDRuntime {

PhysicalDevice::PhysicalDevice()
    : lastError{0, 0}
{
}

PhysicalDevice::~PhysicalDevice() = default;

int PhysicalDevice::writeAndRead(const void *, int, void *, int *, int)
{
    return 0;
}

} // namespace UDRuntime
