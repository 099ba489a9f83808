/*
 * Makes the serial protocol ProtocolG5MZLink available as a driver by passing its name to the
 * ProtocolFactory base.
 */
#ifndef FACTORY_G5MZLink_H
#define FACTORY_G5MZLink_H

#include "ProtocolFactory.h"
#include "ProtocolG5MZLink.h"

// Driver "Velantra G5mZlink".
class G5MZLink : public ProtocolFactory<ProtocolG5MZLink>
{
public:
    G5MZLink() : ProtocolFactory<ProtocolG5MZLink>(QByteArrayLiteral("Velantra G5mZlink")) {}
};

#endif
