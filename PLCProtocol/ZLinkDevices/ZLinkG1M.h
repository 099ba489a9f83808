/*
 * Makes ProtocolZLinkG1M available as a driver; the class adds only the name it passes to
 * ProtocolFactory.
 */
#ifndef FACTORY_ZLinkG1M_H
#define FACTORY_ZLinkG1M_H

#include "ProtocolFactory.h"
#include "ProtocolZLinkG1M.h"

// Driver "Velantra G1mZlink/Modbus".
class ZLinkG1M : public ProtocolFactory<ProtocolZLinkG1M>
{
public:
    ZLinkG1M() : ProtocolFactory<ProtocolZLinkG1M>(QByteArrayLiteral("Velantra G1mZlink/Modbus")) {}
};

#endif
