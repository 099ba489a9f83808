/*
 * Supplies what transports share: properties are kept by the base class, and the two multi-screen
 * flags are mirrored into atomics.
 */
#include "PhysicalDevice.h"

namespace UDRuntime {

PhysicalDevice::PhysicalDevice()
    : lastError{0, 0}
{
}

PhysicalDevice::~PhysicalDevice() = default;

bool PhysicalDevice::setProperty(const char *name, const QVariant &value)
{
    // The base class decides first, so a refused property leaves both flags as they were.
    if (!UDDevice::setProperty(name, value))
        return false;
    if (qstrcmp(name, "multiscreenFlag") == 0)
        m_multiScreenSlave.store(value.toInt() != 0, std::memory_order_release);
    else if (qstrcmp(name, "multiscreen_master") == 0)
        m_multiScreenMaster.store(value.toInt() != 0, std::memory_order_release);
    return true;
}

int PhysicalDevice::writeAndRead(const void *, int, void *, int *, int)
{
    return 0;
}

} // namespace UDRuntime
