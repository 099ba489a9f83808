/*
 * Binds the driver name "SOHO" to the class ProtocolSOHO through the ProtocolFactory template.
 */
#ifndef FACTORY_SOHO_H
#define FACTORY_SOHO_H

#include "ProtocolFactory.h"
#include "ProtocolSOHO.h"

// Driver "SOHO".
class SOHO : public ProtocolFactory<ProtocolSOHO>
{
public:
    SOHO() : ProtocolFactory<ProtocolSOHO>(QByteArrayLiteral("SOHO")) {}
};

#endif
