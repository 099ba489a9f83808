/*
 * Binds the SMART device class to its driver name, which the factory base receives at
 * construction.
 */
#ifndef S7_200_SMART_H
#define S7_200_SMART_H

#include "ProtocolFactory.h"
#include "ProtocolS7_200_smart.h"

// Driver "SIEMENS_S7_200_SMART".
class S7_200_smart : public ProtocolFactory<ProtocolS7_200_smart>
{
public:
    S7_200_smart() : ProtocolFactory<ProtocolS7_200_smart>(QByteArrayLiteral("SIEMENS_S7_200_SMART")) {}
};

#endif
