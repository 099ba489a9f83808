/*
 * Binds the driver name to ProtocolFreeUART through the factory template and adds no behaviour.
 */
#ifndef FREEUART_H
#define FREEUART_H

#include "ProtocolFactory.h"
#include "ProtocolFreeUART.h"

// Driver "Free UART protocol".
class FreeUART : public ProtocolFactory<ProtocolFreeUART>
{
public:
    FreeUART() : ProtocolFactory<ProtocolFreeUART>(QByteArrayLiteral("Free UART protocol")) {}
};

#endif
