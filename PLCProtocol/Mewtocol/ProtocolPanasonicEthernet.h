#ifndef PROTOCOLPANASONICETHERNET_H
#define PROTOCOLPANASONICETHERNET_H

#include "ProtocolPanasonic.h"

// The same Mewtocol frames over TCP (driver "Panasonic Mewtocol(Ethernet)").
class ProtocolPanasonicEthernet : public ProtocolPanasonic
{
public:
    explicit ProtocolPanasonicEthernet(int id);

    int deviceType() const override;
    // The link kind the Ethernet unit reports; the protocol itself never asks.
    virtual int linkKind() const;
};

#endif
