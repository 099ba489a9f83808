/*
 * Ties the FINS device class for UDP to its driver name through the shared factory template.
 */
#ifndef FACTORY_OmronFINSUdp_H
#define FACTORY_OmronFINSUdp_H

#include "ProtocolFactory.h"
#include "ProtocolOmronFINSUdp.h"

// Driver "Omron FINS UDP".
class OmronFINSUdp : public ProtocolFactory<ProtocolOmronFINSUdp>
{
public:
    OmronFINSUdp() : ProtocolFactory<ProtocolOmronFINSUdp>(QByteArrayLiteral("Omron FINS UDP")) {}
};

#endif
