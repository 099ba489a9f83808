/*
 * Binds the driver name to ProtocolFX5U through the factory template and adds no behaviour.
 */
#ifndef FACTORY_FX5U_H
#define FACTORY_FX5U_H

#include "ProtocolFactory.h"
#include "ProtocolFX5U.h"

// Driver "Mitsubishi FX5U".
class FX5U : public ProtocolFactory<ProtocolFX5U>
{
public:
    FX5U() : ProtocolFactory<ProtocolFX5U>(QByteArrayLiteral("Mitsubishi FX5U")) {}
};

#endif
