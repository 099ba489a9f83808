/*
 * Ties the serial FINS device class to its driver name through the shared factory template.
 */
#ifndef FACTORY_OmronFINS_H
#define FACTORY_OmronFINS_H

#include "ProtocolFactory.h"
#include "ProtocolOmronFINS.h"

// Driver "Omron FINS".
class OmronFINS : public ProtocolFactory<ProtocolOmronFINS>
{
public:
    OmronFINS() : ProtocolFactory<ProtocolOmronFINS>(QByteArrayLiteral("Omron FINS")) {}
};

#endif
