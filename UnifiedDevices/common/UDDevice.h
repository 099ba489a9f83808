#ifndef UDRUNTIME_UDDEVICE_H
#define UDRUNTIME_UDDEVICE_H

#include "UDObject.h"

namespace UDRuntime {

// The common base of protocol devices and transports: an object with declared properties.
class UDDevice : public UD::UDObject
{
public:
    UDDevice() = default;
    ~UDDevice() override;
};

} // namespace UDRuntime

#endif // UDRUNTIME_UDDEVICE_H
