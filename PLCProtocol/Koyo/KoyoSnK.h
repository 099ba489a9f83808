/*
 * Registers the device class ProtocolKoyoSnK with the protocol factory under its driver name.
 */
#ifndef FACTORY_KoyoSnK_H
#define FACTORY_KoyoSnK_H

#include "ProtocolFactory.h"
#include "ProtocolKoyoSnK.h"

// Driver "koyo SN KProtocol".
class KoyoSnK : public ProtocolFactory<ProtocolKoyoSnK>
{
public:
    KoyoSnK() : ProtocolFactory<ProtocolKoyoSnK>(QByteArrayLiteral("koyo SN KProtocol")) {}
};

#endif
