/*
 * Ties the MP23xx UDP protocol class to the driver name handed to its ProtocolFactory base.
 */
#ifndef FACTORY_YaskawaUdp_H
#define FACTORY_YaskawaUdp_H

#include "ProtocolFactory.h"
#include "ProtocolYaskawaUdp.h"

// Driver "Yaskawa MP23XX".
class YaskawaUdp : public ProtocolFactory<ProtocolYaskawaUdp>
{
public:
    YaskawaUdp() : ProtocolFactory<ProtocolYaskawaUdp>(QByteArrayLiteral("Yaskawa MP23XX")) {}
};

#endif
