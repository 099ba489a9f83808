/*
 * Registers the TCP device class ProtocolKeyenceTcp with the protocol factory under a driver name
 * of its own.
 */
#ifndef FACTORY_KeyenceTcp_H
#define FACTORY_KeyenceTcp_H

#include "ProtocolFactory.h"
#include "ProtocolKeyenceTcp.h"

// Driver "Keyence KV Tcp".
class KeyenceTcp : public ProtocolFactory<ProtocolKeyenceTcp>
{
public:
    KeyenceTcp() : ProtocolFactory<ProtocolKeyenceTcp>(QByteArrayLiteral("Keyence KV Tcp")) {}
};

#endif
