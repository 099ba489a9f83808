#ifndef PROTOCOLFREETCP_H
#define PROTOCOLFREETCP_H

#include "FreeProtocolDevice.h"

// The driver "Free TCP protocol": a TCP link that scripts drive with
// their own bytes.
class ProtocolFreeTCP : public FreeProtocolDevice
{
public:
    explicit ProtocolFreeTCP(int id);
    ~ProtocolFreeTCP() override;

    int deviceType() const override;
    int legacyType() const override;
};

#endif
