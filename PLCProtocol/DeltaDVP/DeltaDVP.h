/*
 * Binds the ProtocolDeltaDVP device class to its driver name through the ProtocolFactory template.
 */
#ifndef DELTADVP_H
#define DELTADVP_H

#include "ProtocolFactory.h"
#include "ProtocolDeltaDVP.h"

// Driver "Delta DVP RTU".
class DeltaDVP : public ProtocolFactory<ProtocolDeltaDVP>
{
public:
    DeltaDVP() : ProtocolFactory<ProtocolDeltaDVP>(QByteArrayLiteral("Delta DVP RTU")) {}
};

#endif
