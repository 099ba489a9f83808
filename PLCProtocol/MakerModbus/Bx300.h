/*
 * Binds ProtocolBx300, the serial Modbus RTU driver, to its name through the ProtocolFactory
 * template.
 */
#ifndef FACTORY_Bx300_H
#define FACTORY_Bx300_H

#include "ProtocolFactory.h"
#include "ProtocolBx300.h"

// Driver "Velantra Bx300".
class Bx300 : public ProtocolFactory<ProtocolBx300>
{
public:
    Bx300() : ProtocolFactory<ProtocolBx300>(QByteArrayLiteral("Velantra Bx300")) {}
};

#endif
