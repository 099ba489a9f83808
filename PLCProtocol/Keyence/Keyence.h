/*
 * Registers the serial-line device class ProtocolKeyence with the protocol factory under its
 * driver name.
 */
#ifndef FACTORY_Keyence_H
#define FACTORY_Keyence_H

#include "ProtocolFactory.h"
#include "ProtocolKeyence.h"

// Driver "Keyence KV".
class Keyence : public ProtocolFactory<ProtocolKeyence>
{
public:
    Keyence() : ProtocolFactory<ProtocolKeyence>(QByteArrayLiteral("Keyence KV")) {}
};

#endif
