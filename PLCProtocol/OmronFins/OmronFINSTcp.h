/*
 * Ties the FINS device class for TCP to its driver name through the shared factory template.
 */
#ifndef FACTORY_OmronFINSTcp_H
#define FACTORY_OmronFINSTcp_H

#include "ProtocolFactory.h"
#include "ProtocolOmronFINSTcp.h"

// Driver "Omron FINS TCP".
class OmronFINSTcp : public ProtocolFactory<ProtocolOmronFINSTcp>
{
public:
    OmronFINSTcp() : ProtocolFactory<ProtocolOmronFINSTcp>(QByteArrayLiteral("Omron FINS TCP")) {}
};

#endif
