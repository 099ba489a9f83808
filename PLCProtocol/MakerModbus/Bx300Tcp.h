/*
 * Binds ProtocolBx300Tcp, the Modbus TCP driver, to its name through the ProtocolFactory template.
 */
#ifndef FACTORY_Bx300Tcp_H
#define FACTORY_Bx300Tcp_H

#include "ProtocolFactory.h"
#include "ProtocolBx300Tcp.h"

// Driver "Velantra Bx300Tcp".
class Bx300Tcp : public ProtocolFactory<ProtocolBx300Tcp>
{
public:
    Bx300Tcp() : ProtocolFactory<ProtocolBx300Tcp>(QByteArrayLiteral("Velantra Bx300Tcp")) {}
};

#endif
