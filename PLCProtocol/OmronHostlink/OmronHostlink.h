/*
 * Registers the Host Link device class under its driver name by way of the shared factory
 * template.
 */
#ifndef FACTORY_OmronHostlink_H
#define FACTORY_OmronHostlink_H

#include "ProtocolFactory.h"
#include "ProtocolOmronHostlink.h"

// Driver "Omron Hostlink".
class OmronHostlink : public ProtocolFactory<ProtocolOmronHostlink>
{
public:
    OmronHostlink() : ProtocolFactory<ProtocolOmronHostlink>(QByteArrayLiteral("Omron Hostlink")) {}
};

#endif
