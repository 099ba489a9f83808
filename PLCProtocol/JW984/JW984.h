/*
 * Registers the device class ProtocolJW984 with the protocol factory under its driver name.
 */
#ifndef JW984_H
#define JW984_H

#include "ProtocolFactory.h"
#include "ProtocolJW984.h"

// Driver "JW984".
class JW984 : public ProtocolFactory<ProtocolJW984>
{
public:
    JW984() : ProtocolFactory<ProtocolJW984>(QByteArrayLiteral("JW984")) {}
};

#endif
