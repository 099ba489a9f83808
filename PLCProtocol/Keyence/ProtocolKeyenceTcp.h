#ifndef PROTOCOLKEYENCETCP_H
#define PROTOCOLKEYENCETCP_H

#include "ProtocolKeyence.h"

// The KV text commands over TCP (driver "Keyence KV Tcp", protocolId 48):
// the serial device's texts; an answer is read on across TCP segments.
class ProtocolKeyenceTcp : public ProtocolKeyence
{
public:
    explicit ProtocolKeyenceTcp(int id);

    int deviceType() const override;
    int protocolId() const override;
};

#endif
