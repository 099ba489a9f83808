/*
 * Binds ProtocolBrisk to its driver name through the factory template and adds nothing else.
 */
#ifndef FACTORY_ComBrisk_H
#define FACTORY_ComBrisk_H

#include "ProtocolFactory.h"
#include "ProtocolBrisk.h"

// Driver "Velantra BriskCom".
class ComBrisk : public ProtocolFactory<ProtocolBrisk>
{
public:
    ComBrisk() : ProtocolFactory<ProtocolBrisk>(QByteArrayLiteral("Velantra BriskCom")) {}
};

#endif
