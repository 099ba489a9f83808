/*
 * Ties ProtocolSv250 to its driver name through ProtocolFactory, adding no other behaviour.
 */
#ifndef FACTORY_Sv250_H
#define FACTORY_Sv250_H

#include "ProtocolFactory.h"
#include "ProtocolSv250.h"

// Driver "Velantra SV250".
class Sv250 : public ProtocolFactory<ProtocolSv250>
{
public:
    Sv250() : ProtocolFactory<ProtocolSv250>(QByteArrayLiteral("Velantra SV250")) {}
};

#endif
