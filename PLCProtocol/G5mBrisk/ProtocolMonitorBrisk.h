#ifndef PROTOCOLMONITORBRISK_H
#define PROTOCOLMONITORBRISK_H

#include "ProtocolMonitorG5M.h"

// The Brisk controllers over TCP: the G5M monitor protocol.
class ProtocolMonitorBrisk : public ProtocolMonitorG5M
{
public:
    explicit ProtocolMonitorBrisk(int id) : ProtocolMonitorG5M(id) {}

    int protocolId() const override { return 72; }
};

#endif
