/*
 * Makes ProtocolZLinkG2M available as a driver, separate from the G1M one although both use one
 * area table.
 */
#ifndef FACTORY_ZLinkG2M_H
#define FACTORY_ZLinkG2M_H

#include "ProtocolFactory.h"
#include "ProtocolZLinkG2M.h"

// Driver "Velantra G2mZlink/Modbus".
class ZLinkG2M : public ProtocolFactory<ProtocolZLinkG2M>
{
public:
    ZLinkG2M() : ProtocolFactory<ProtocolZLinkG2M>(QByteArrayLiteral("Velantra G2mZlink/Modbus")) {}
};

#endif
