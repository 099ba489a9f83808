/*
 * Binds the ProtocolDeltaDVPAscii device class to its driver name through the ProtocolFactory
 * template, adding no behaviour itself.
 */
#ifndef DELTADVPASCII_H
#define DELTADVPASCII_H

#include "ProtocolFactory.h"
#include "ProtocolDeltaDVPAscii.h"

// Driver "Delta DVP Ascii Protocol".
class DeltaDVPAscii : public ProtocolFactory<ProtocolDeltaDVPAscii>
{
public:
    DeltaDVPAscii() : ProtocolFactory<ProtocolDeltaDVPAscii>(QByteArrayLiteral("Delta DVP Ascii Protocol")) {}
};

#endif
