/*
 * Binds ProtocolMonitorBrisk, the G5M protocol under its own protocol id, to a driver name through
 * the factory template.
 */
#ifndef FACTORY_MonitorBrisk_H
#define FACTORY_MonitorBrisk_H

#include "ProtocolFactory.h"
#include "ProtocolMonitorBrisk.h"

// Driver "Velantra BriskTcp".
class MonitorBrisk : public ProtocolFactory<ProtocolMonitorBrisk>
{
public:
    MonitorBrisk() : ProtocolFactory<ProtocolMonitorBrisk>(QByteArrayLiteral("Velantra BriskTcp")) {}
};

#endif
