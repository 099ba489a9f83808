/*
 * Ties ProtocolZLinkG3M to the name it passes to ProtocolFactory, adding no other behaviour.
 */
#ifndef FACTORY_ZLinkG3M_H
#define FACTORY_ZLinkG3M_H

#include "ProtocolFactory.h"
#include "ProtocolZLinkG3M.h"

// Driver "Velantra G3mZlink/Modbus".
class ZLinkG3M : public ProtocolFactory<ProtocolZLinkG3M>
{
public:
    ZLinkG3M() : ProtocolFactory<ProtocolZLinkG3M>(QByteArrayLiteral("Velantra G3mZlink/Modbus")) {}
};

#endif
