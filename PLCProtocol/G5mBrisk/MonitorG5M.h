/*
 * Hands the factory template ProtocolMonitorG5M as the protocol class, together with its driver
 * name.
 */
#ifndef FACTORY_MonitorG5M_H
#define FACTORY_MonitorG5M_H

#include "ProtocolFactory.h"
#include "ProtocolMonitorG5M.h"

// Driver "Velantra G5mTcp".
class MonitorG5M : public ProtocolFactory<ProtocolMonitorG5M>
{
public:
    MonitorG5M() : ProtocolFactory<ProtocolMonitorG5M>(QByteArrayLiteral("Velantra G5mTcp")) {}
};

#endif
