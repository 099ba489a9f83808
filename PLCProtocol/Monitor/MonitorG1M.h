/*
 * Ties a driver name to ProtocolMonitorG1M by handing both to the shared factory template.
 */
#ifndef MONITORG1M_H
#define MONITORG1M_H

#include "ProtocolFactory.h"
#include "ProtocolMonitorG1M.h"

// Driver "Velantra G1m".
class MonitorG1M : public ProtocolFactory<ProtocolMonitorG1M>
{
public:
    MonitorG1M() : ProtocolFactory<ProtocolMonitorG1M>(QByteArrayLiteral("Velantra G1m")) {}
};

#endif
