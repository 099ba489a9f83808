/*
 * Binds ProtocolBx300ZLinkTcp, the TCP driver with a link list, to its name through the
 * ProtocolFactory template.
 */
#ifndef FACTORY_Bx300ZLinkTcp_H
#define FACTORY_Bx300ZLinkTcp_H

#include "ProtocolFactory.h"
#include "ProtocolBx300ZLinkTcp.h"

// Driver "Velantra Bx300ZlinkTcp".
class Bx300ZLinkTcp : public ProtocolFactory<ProtocolBx300ZLinkTcp>
{
public:
    Bx300ZLinkTcp() : ProtocolFactory<ProtocolBx300ZLinkTcp>(QByteArrayLiteral("Velantra Bx300ZlinkTcp")) {}
};

#endif
