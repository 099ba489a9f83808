/*
 * Ties ProtocolFX5UTcpASCII to its driver name through ProtocolFactory; the constructor passes
 * only that name and adds nothing else.
 */
#ifndef FACTORY_FX5UTcpASCII_H
#define FACTORY_FX5UTcpASCII_H

#include "ProtocolFactory.h"
#include "ProtocolFX5UTcpASCII.h"

// Driver "Mitsubishi FX5U-ETHERNET(ASCII)".
class FX5UTcpASCII : public ProtocolFactory<ProtocolFX5UTcpASCII>
{
public:
    FX5UTcpASCII() : ProtocolFactory<ProtocolFX5UTcpASCII>(QByteArrayLiteral("Mitsubishi FX5U-ETHERNET(ASCII)")) {}
};

#endif
