/*
 * Binds the ProtocolDeltaAS300Tcp device class to its driver name through the ProtocolFactory
 * template, adding no behaviour of its own.
 */
#ifndef DELTAAS300TCP_H
#define DELTAAS300TCP_H

#include "ProtocolFactory.h"
#include "ProtocolDeltaAS300Tcp.h"

// Driver "Delta AS300 Modbus Tcp Protocol".
class DeltaAS300Tcp : public ProtocolFactory<ProtocolDeltaAS300Tcp>
{
public:
    DeltaAS300Tcp() : ProtocolFactory<ProtocolDeltaAS300Tcp>(QByteArrayLiteral("Delta AS300 Modbus Tcp Protocol")) {}
};

#endif
