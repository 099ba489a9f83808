/*
 * Makes ProtocolG5MZLinkTcp, the TCP counterpart of the serial G5M protocol, available under a
 * driver name of its own.
 */
#ifndef FACTORY_G5MZLinkTcp_H
#define FACTORY_G5MZLinkTcp_H

#include "ProtocolFactory.h"
#include "ProtocolG5MZLinkTcp.h"

// Driver "Velantra G5mZlinkTcp".
class G5MZLinkTcp : public ProtocolFactory<ProtocolG5MZLinkTcp>
{
public:
    G5MZLinkTcp() : ProtocolFactory<ProtocolG5MZLinkTcp>(QByteArrayLiteral("Velantra G5mZlinkTcp")) {}
};

#endif
