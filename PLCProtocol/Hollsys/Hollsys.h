/*
 * Pairs ProtocolHollsys with its driver name by way of the factory template.
 */
#ifndef HOLLSYS_H
#define HOLLSYS_H

#include "ProtocolFactory.h"
#include "ProtocolHollsys.h"

// Driver "LE/LM PLC".
class Hollsys : public ProtocolFactory<ProtocolHollsys>
{
public:
    Hollsys() : ProtocolFactory<ProtocolHollsys>(QByteArrayLiteral("LE/LM PLC")) {}
};

#endif
