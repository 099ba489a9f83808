#ifndef FACTORY_MelSecAscll_H
#define FACTORY_MelSecAscll_H

#include "ProtocolFactory.h"
#include "ProtocolMelSecAscll.h"

// Driver "Mitsubishi MelSec-Q\L(ASCII)".
class MelSecAscll : public ProtocolFactory<ProtocolMelSecAscll>
{
public:
    MelSecAscll() : ProtocolFactory<ProtocolMelSecAscll>(QByteArrayLiteral("Mitsubishi MelSec-Q\\L(ASCII)")) {}
};

#endif
