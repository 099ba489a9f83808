#ifndef PROTOCOLFREEUART_H
#define PROTOCOLFREEUART_H

#include "FreeProtocolDevice.h"

// The driver "Free UART protocol": a serial line that scripts drive with
// their own bytes.
class ProtocolFreeUART : public FreeProtocolDevice
{
public:
    explicit ProtocolFreeUART(int id);
    ~ProtocolFreeUART() override;

    int deviceType() const override;
    int legacyType() const override;
};

#endif
