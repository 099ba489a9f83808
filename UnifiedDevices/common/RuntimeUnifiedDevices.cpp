#include "RuntimeUnifiedDevices.h"

namespace UDRuntime {

UnifiedDevices::UnifiedDevices() = default;

UnifiedDevices::~UnifiedDevices() = default;

UnifiedDevices *UnifiedDevices::current()
{
    return dynamic_cast<UnifiedDevices *>(UD::UnifiedDevices::ud());
}

} // namespace UDRuntime
