/*
 * Ties ProtocolFX5UTcpBinary to its driver name through ProtocolFactory; the constructor passes
 * only that name and adds nothing else.
 */
#ifndef FACTORY_FX5UTcpBinary_H
#define FACTORY_FX5UTcpBinary_H

#include "ProtocolFactory.h"
#include "ProtocolFX5UTcpBinary.h"

// Driver "Mitsubishi FX5U-ETHERNET(Binary)".
class FX5UTcpBinary : public ProtocolFactory<ProtocolFX5UTcpBinary>
{
public:
    FX5UTcpBinary() : ProtocolFactory<ProtocolFX5UTcpBinary>(QByteArrayLiteral("Mitsubishi FX5U-ETHERNET(Binary)")) {}
};

#endif
