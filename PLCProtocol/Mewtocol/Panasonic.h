/*
 * Ties the serial Mewtocol device class to the driver name given to the factory base.
 */
#ifndef FACTORY_Panasonic_H
#define FACTORY_Panasonic_H

#include "ProtocolFactory.h"
#include "ProtocolPanasonic.h"

// Driver "Panasonic Mewtocol".
class Panasonic : public ProtocolFactory<ProtocolPanasonic>
{
public:
    Panasonic() : ProtocolFactory<ProtocolPanasonic>(QByteArrayLiteral("Panasonic Mewtocol")) {}
};

#endif
