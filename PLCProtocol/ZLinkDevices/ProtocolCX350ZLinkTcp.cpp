/*
 * Gives the derived protocol its own number, 82 in place of the inherited 24.
 */
#include "ProtocolCX350ZLinkTcp.h"

int ProtocolCX350ZLinkTcp::protocolId() const
{
    return 82;
}
