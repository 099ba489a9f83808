#ifndef FACTORY_MelSecTcp_H
#define FACTORY_MelSecTcp_H

#include "ProtocolFactory.h"
#include "ProtocolMelSecTcp.h"

// Driver "Mitsubishi MelSec-Q\L(Binary)".
class MelSecTcp : public ProtocolFactory<ProtocolMelSecTcp>
{
public:
    MelSecTcp() : ProtocolFactory<ProtocolMelSecTcp>(QByteArrayLiteral("Mitsubishi MelSec-Q\\L(Binary)")) {}
};

#endif
