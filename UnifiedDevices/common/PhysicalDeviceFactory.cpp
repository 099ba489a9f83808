/*
 * Gives the abstract factory's virtual destructor its single out-of-line definition.
 */
#include "PhysicalDeviceFactory.h"

namespace UDRuntime {

PhysicalDeviceFactory::~PhysicalDeviceFactory() = default;

} // namespace UDRuntime
