/*
 * Ties a driver name to ProtocolMonitorG2M by handing both to the shared factory template.
 */
#ifndef MONITORG2M_H
#define MONITORG2M_H

#include "ProtocolFactory.h"
#include "ProtocolMonitorG2M.h"

// Driver "Velantra G2m".
class MonitorG2M : public ProtocolFactory<ProtocolMonitorG2M>
{
public:
    MonitorG2M() : ProtocolFactory<ProtocolMonitorG2M>(QByteArrayLiteral("Velantra G2m")) {}
};

#endif
