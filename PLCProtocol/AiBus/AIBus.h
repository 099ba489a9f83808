/*
 * Binds the ProtocolAIBus device class to its driver name through the ProtocolFactory template.
 */
#ifndef FACTORY_AIBus_H
#define FACTORY_AIBus_H

#include "ProtocolFactory.h"
#include "ProtocolAIBus.h"

// Driver "YUDIAN AIBus".
class AIBus : public ProtocolFactory<ProtocolAIBus>
{
public:
    AIBus() : ProtocolFactory<ProtocolAIBus>(QByteArrayLiteral("YUDIAN AIBus")) {}
};

#endif
