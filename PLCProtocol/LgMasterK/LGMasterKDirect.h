/*
 * Registers ProtocolLGMasterKDirect with the factory template under the driver name that the
 * constructor passes to its base.
 */
#ifndef FACTORY_LGMasterKDirect_H
#define FACTORY_LGMasterKDirect_H

#include "ProtocolFactory.h"
#include "ProtocolLGMasterKDirect.h"

// Driver "LG Master-K Direct".
class LGMasterKDirect : public ProtocolFactory<ProtocolLGMasterKDirect>
{
public:
    LGMasterKDirect() : ProtocolFactory<ProtocolLGMasterKDirect>(QByteArrayLiteral("LG Master-K Direct")) {}
};

#endif
