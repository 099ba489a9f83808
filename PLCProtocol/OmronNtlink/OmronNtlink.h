/*
 * Registers the NT Link device class under its driver name by way of the shared factory template.
 */
#ifndef FACTORY_OmronNtlink_H
#define FACTORY_OmronNtlink_H

#include "ProtocolFactory.h"
#include "ProtocolOmronNtlink.h"

// Driver "Omron Ntlink".
class OmronNtlink : public ProtocolFactory<ProtocolOmronNtlink>
{
public:
    OmronNtlink() : ProtocolFactory<ProtocolOmronNtlink>(QByteArrayLiteral("Omron Ntlink")) {}
};

#endif
