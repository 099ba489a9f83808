/*
 * Ties ProtocolVdSeries to the name it passes to ProtocolFactory, adding no other behaviour.
 */
#ifndef FACTORY_VdSeries_H
#define FACTORY_VdSeries_H

#include "ProtocolFactory.h"
#include "ProtocolVdSeries.h"

// Driver "Velantra VD Series".
class VdSeries : public ProtocolFactory<ProtocolVdSeries>
{
public:
    VdSeries() : ProtocolFactory<ProtocolVdSeries>(QByteArrayLiteral("Velantra VD Series")) {}
};

#endif
