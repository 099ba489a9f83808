/*
 * Finds the runtime manager by asking the installed registry through an overridable method, so no
 * cast is needed.
 */
#include "RuntimeUnifiedDevices.h"

namespace UDRuntime {

UnifiedDevices::UnifiedDevices() = default;

UnifiedDevices::~UnifiedDevices() = default;

UnifiedDevices *UnifiedDevices::current()
{
    return UD::UnifiedDevices::ud()->runtimeManager();
}

} // namespace UDRuntime
