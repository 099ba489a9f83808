/*
 * Ties the protocol class to its driver name, which the constructor passes to the shared factory
 * template.
 */
#ifndef FACTORY_CX350ZLinkTcp_H
#define FACTORY_CX350ZLinkTcp_H

#include "ProtocolFactory.h"
#include "ProtocolCX350ZLinkTcp.h"

// Driver "Velantra CX350ZlinkTcp".
class CX350ZLinkTcp : public ProtocolFactory<ProtocolCX350ZLinkTcp>
{
public:
    CX350ZLinkTcp() : ProtocolFactory<ProtocolCX350ZLinkTcp>(QByteArrayLiteral("Velantra CX350ZlinkTcp")) {}
};

#endif
