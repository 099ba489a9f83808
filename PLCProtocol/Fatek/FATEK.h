/*
 * Binds the ProtocolFATEK device class to its driver name through the ProtocolFactory template.
 */
#ifndef FACTORY_FATEK_H
#define FACTORY_FATEK_H

#include "ProtocolFactory.h"
#include "ProtocolFATEK.h"

// Driver "FATEK Fbs".
class FATEK : public ProtocolFactory<ProtocolFATEK>
{
public:
    FATEK() : ProtocolFactory<ProtocolFATEK>(QByteArrayLiteral("FATEK Fbs")) {}
};

#endif
