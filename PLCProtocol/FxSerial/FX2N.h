/*
 * Binds the driver name to ProtocolFX2N through the factory template and adds no behaviour.
 */
#ifndef FACTORY_FX2N_H
#define FACTORY_FX2N_H

#include "ProtocolFactory.h"
#include "ProtocolFX2N.h"

// Driver "Mitsubishi FX2N".
class FX2N : public ProtocolFactory<ProtocolFX2N>
{
public:
    FX2N() : ProtocolFactory<ProtocolFX2N>(QByteArrayLiteral("Mitsubishi FX2N")) {}
};

#endif
