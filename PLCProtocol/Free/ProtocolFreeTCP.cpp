/*
 * Fills in what the free-protocol base leaves open for TCP: driver name, device type and legacy
 * number.
 */
#include "ProtocolFreeTCP.h"

ProtocolFreeTCP::ProtocolFreeTCP(int id)
    : FreeProtocolDevice(id, QByteArrayLiteral("Free TCP protocol"))
{
}

ProtocolFreeTCP::~ProtocolFreeTCP() = default;

int ProtocolFreeTCP::deviceType() const
{
    return 2;
}

int ProtocolFreeTCP::legacyType() const
{
    return 35;
}
