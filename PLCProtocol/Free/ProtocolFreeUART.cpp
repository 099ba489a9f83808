/*
 * Fills in what the free-protocol base leaves open for UART: driver name, device type and legacy
 * number.
 */
#include "ProtocolFreeUART.h"

ProtocolFreeUART::ProtocolFreeUART(int id)
    : FreeProtocolDevice(id, QByteArrayLiteral("Free UART protocol"))
{
}

ProtocolFreeUART::~ProtocolFreeUART() = default;

int ProtocolFreeUART::deviceType() const
{
    return 1;
}

int ProtocolFreeUART::legacyType() const
{
    return 34;
}
