/*
 * Changes only the device type and adds a link kind; framing is inherited.
 */
#include "ProtocolPanasonicEthernet.h"

ProtocolPanasonicEthernet::ProtocolPanasonicEthernet(int id)
    : ProtocolPanasonic(id)
{
}

int ProtocolPanasonicEthernet::deviceType() const
{
    return 2;
}

int ProtocolPanasonicEthernet::linkKind() const
{
    return 60;
}
