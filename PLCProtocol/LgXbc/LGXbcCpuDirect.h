#ifndef FACTORY_LGXbcCpuDirect_H
#define FACTORY_LGXbcCpuDirect_H

#include "ProtocolFactory.h"
#include "ProtocolLGXbcCpuDirect.h"

// Driver "LG XBM XBC XGK CPU DIRECT".
class LGXbcCpuDirect : public ProtocolFactory<ProtocolLGXbcCpuDirect>
{
public:
    LGXbcCpuDirect() : ProtocolFactory<ProtocolLGXbcCpuDirect>(QByteArrayLiteral("LG XBM XBC XGK CPU DIRECT")) {}
};

#endif
