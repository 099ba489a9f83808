/*
 * Binds ProtocolG3MTcp, the Modbus TCP driver, to its name through the ProtocolFactory template.
 */
#ifndef FACTORY_G3MTcp_H
#define FACTORY_G3MTcp_H

#include "ProtocolFactory.h"
#include "ProtocolG3MTcp.h"

// Driver "Velantra G3mModbusTcp".
class G3MTcp : public ProtocolFactory<ProtocolG3MTcp>
{
public:
    G3MTcp() : ProtocolFactory<ProtocolG3MTcp>(QByteArrayLiteral("Velantra G3mModbusTcp")) {}
};

#endif
