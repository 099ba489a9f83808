/*
 * Binds the driver name to ProtocolFreeTCP through the factory template and adds no behaviour.
 */
#ifndef FREETCP_H
#define FREETCP_H

#include "ProtocolFactory.h"
#include "ProtocolFreeTCP.h"

// Driver "Free TCP protocol".
class FreeTCP : public ProtocolFactory<ProtocolFreeTCP>
{
public:
    FreeTCP() : ProtocolFactory<ProtocolFreeTCP>(QByteArrayLiteral("Free TCP protocol")) {}
};

#endif
