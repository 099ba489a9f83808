/*
 * Selects the TCP framing of the base class and reports its own device type and protocol id.
 */
#include "ProtocolYOKOGAWA_FAM3_Tcp.h"

ProtocolYOKOGAWA_FAM3_Tcp::ProtocolYOKOGAWA_FAM3_Tcp(int id)
    : ProtocolYOKOGAWA_FAM3(id, true)
{
}

int ProtocolYOKOGAWA_FAM3_Tcp::deviceType() const
{
    return 2;
}

int ProtocolYOKOGAWA_FAM3_Tcp::protocolId() const
{
    return 59;
}
