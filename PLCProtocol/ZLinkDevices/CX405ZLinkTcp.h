/*
 * Ties ProtocolCX405ZLinkTcp to its driver name: the protocol goes to ProtocolFactory as template
 * argument, the name through the constructor.
 */
#ifndef FACTORY_CX405ZLinkTcp_H
#define FACTORY_CX405ZLinkTcp_H

#include "ProtocolFactory.h"
#include "ProtocolCX405ZLinkTcp.h"

// Driver "Velantra CX405ZlinkTcp".
class CX405ZLinkTcp : public ProtocolFactory<ProtocolCX405ZLinkTcp>
{
public:
    CX405ZLinkTcp() : ProtocolFactory<ProtocolCX405ZLinkTcp>(QByteArrayLiteral("Velantra CX405ZlinkTcp")) {}
};

#endif
