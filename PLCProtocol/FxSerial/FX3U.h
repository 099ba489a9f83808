/*
 * Binds the driver name to ProtocolFX3U through the factory template and adds no behaviour.
 */
#ifndef FACTORY_FX3U_H
#define FACTORY_FX3U_H

#include "ProtocolFactory.h"
#include "ProtocolFX3U.h"

// Driver "Mitsubishi FX3U".
class FX3U : public ProtocolFactory<ProtocolFX3U>
{
public:
    FX3U() : ProtocolFactory<ProtocolFX3U>(QByteArrayLiteral("Mitsubishi FX3U")) {}
};

#endif
