/*
 * Ties the Ethernet variant of the Mewtocol device class to its own driver name, given to the
 * factory base.
 */
#ifndef FACTORY_PanasonicEthernet_H
#define FACTORY_PanasonicEthernet_H

#include "ProtocolFactory.h"
#include "ProtocolPanasonicEthernet.h"

// Driver "Panasonic Mewtocol(Ethernet)".
class PanasonicEthernet : public ProtocolFactory<ProtocolPanasonicEthernet>
{
public:
    PanasonicEthernet()
        : ProtocolFactory<ProtocolPanasonicEthernet>(QByteArrayLiteral("Panasonic Mewtocol(Ethernet)"))
    {
    }
};

#endif
