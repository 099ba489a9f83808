/*
 * Binds ProtocolG3MZLinkTcp, the TCP driver with a link list, to its name through the
 * ProtocolFactory template.
 */
#ifndef FACTORY_G3MZLink_H
#define FACTORY_G3MZLink_H

#include "ProtocolFactory.h"
#include "ProtocolG3MZLinkTcp.h"

// Driver "Velantra G3mZlinkTcp".
class G3MZLink : public ProtocolFactory<ProtocolG3MZLinkTcp>
{
public:
    G3MZLink() : ProtocolFactory<ProtocolG3MZLinkTcp>(QByteArrayLiteral("Velantra G3mZlinkTcp")) {}
};

#endif
