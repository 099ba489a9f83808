/*
 * Binds the ProtocolDeltaAS300Rtu device class to its driver name through the ProtocolFactory
 * template, adding no behaviour of its own.
 */
#ifndef DELTAAS300RTU_H
#define DELTAAS300RTU_H

#include "ProtocolFactory.h"
#include "ProtocolDeltaAS300Rtu.h"

// Driver "Delta AS300 Modbus Rtu Protocol".
class DeltaAS300Rtu : public ProtocolFactory<ProtocolDeltaAS300Rtu>
{
public:
    DeltaAS300Rtu() : ProtocolFactory<ProtocolDeltaAS300Rtu>(QByteArrayLiteral("Delta AS300 Modbus Rtu Protocol")) {}
};

#endif
