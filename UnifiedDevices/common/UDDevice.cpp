#include "UDDevice.h"

namespace UDRuntime {

UDDevice::~UDDevice() = default;

} // namespace UDRuntime
