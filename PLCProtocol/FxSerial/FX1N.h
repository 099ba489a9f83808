/*
 * Binds the driver name to ProtocolFX1N through the factory template and adds no behaviour.
 */
#ifndef FACTORY_FX1N_H
#define FACTORY_FX1N_H

#include "ProtocolFactory.h"
#include "ProtocolFX1N.h"

// Driver "Mitsubishi FX1N".
class FX1N : public ProtocolFactory<ProtocolFX1N>
{
public:
    FX1N() : ProtocolFactory<ProtocolFX1N>(QByteArrayLiteral("Mitsubishi FX1N")) {}
};

#endif
