/*
 * Binds the ProtocolDeltaAS300Ascii device class to its driver name through the ProtocolFactory
 * template, adding no behaviour of its own.
 */
#ifndef DELTAAS300ASCII_H
#define DELTAAS300ASCII_H

#include "ProtocolFactory.h"
#include "ProtocolDeltaAS300Ascii.h"

// Driver "Delta AS300 Modbus Ascii Protocol".
class DeltaAS300Ascii : public ProtocolFactory<ProtocolDeltaAS300Ascii>
{
public:
    DeltaAS300Ascii() : ProtocolFactory<ProtocolDeltaAS300Ascii>(QByteArrayLiteral("Delta AS300 Modbus Ascii Protocol")) {}
};

#endif
