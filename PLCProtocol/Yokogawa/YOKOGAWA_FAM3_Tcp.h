/*
 * Ties the TCP FA-M3 protocol class to the driver name handed to its ProtocolFactory base.
 */
#ifndef FACTORY_YOKOGAWA_FAM3_Tcp_H
#define FACTORY_YOKOGAWA_FAM3_Tcp_H

#include "ProtocolFactory.h"
#include "ProtocolYOKOGAWA_FAM3_Tcp.h"

// Driver "YOKOGAWA FA-M3 TCP".
class YOKOGAWA_FAM3_Tcp : public ProtocolFactory<ProtocolYOKOGAWA_FAM3_Tcp>
{
public:
    YOKOGAWA_FAM3_Tcp() : ProtocolFactory<ProtocolYOKOGAWA_FAM3_Tcp>(QByteArrayLiteral("YOKOGAWA FA-M3 TCP")) {}
};

#endif
