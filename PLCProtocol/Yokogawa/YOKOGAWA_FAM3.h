/*
 * Ties the serial FA-M3 protocol class to the driver name handed to its ProtocolFactory base.
 */
#ifndef FACTORY_YOKOGAWA_FAM3_H
#define FACTORY_YOKOGAWA_FAM3_H

#include "ProtocolFactory.h"
#include "ProtocolYOKOGAWA_FAM3.h"

// Driver "YOKOGAWA FA-M3 COM".
class YOKOGAWA_FAM3 : public ProtocolFactory<ProtocolYOKOGAWA_FAM3>
{
public:
    YOKOGAWA_FAM3() : ProtocolFactory<ProtocolYOKOGAWA_FAM3>(QByteArrayLiteral("YOKOGAWA FA-M3 COM")) {}
};

#endif
