/*
 * Ties a driver name to ProtocolMonitorG3M by handing both to the shared factory template.
 */
#ifndef MONITORG3M_H
#define MONITORG3M_H

#include "ProtocolFactory.h"
#include "ProtocolMonitorG3M.h"

// Driver "Velantra G3m".
class MonitorG3M : public ProtocolFactory<ProtocolMonitorG3M>
{
public:
    MonitorG3M() : ProtocolFactory<ProtocolMonitorG3M>(QByteArrayLiteral("Velantra G3m")) {}
};

#endif
