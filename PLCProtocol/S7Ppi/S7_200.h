/*
 * Ties the driver name to the S7-200 device class through the factory template.
 */
#ifndef S7_200_H
#define S7_200_H

#include "ProtocolFactory.h"
#include "ProtocolS7_200.h"

// Driver "SIEMENS_S7_200".
class S7_200 : public ProtocolFactory<ProtocolS7_200>
{
public:
    S7_200() : ProtocolFactory<ProtocolS7_200>(QByteArrayLiteral("SIEMENS_S7_200")) {}
};

#endif
