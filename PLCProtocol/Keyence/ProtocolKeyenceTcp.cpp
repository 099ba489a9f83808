/*
 * Selects closing the connection on failed reads and reports its own identifiers.
 */
#include "ProtocolKeyenceTcp.h"

ProtocolKeyenceTcp::ProtocolKeyenceTcp(int id)
    : ProtocolKeyence(id, true)
{
}

int ProtocolKeyenceTcp::deviceType() const
{
    return 2;
}

int ProtocolKeyenceTcp::protocolId() const
{
    return 48;
}
