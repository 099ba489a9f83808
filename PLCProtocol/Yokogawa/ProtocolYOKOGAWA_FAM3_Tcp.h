#ifndef PROTOCOLYOKOGAWA_FAM3_TCP_H
#define PROTOCOLYOKOGAWA_FAM3_TCP_H

#include "ProtocolYOKOGAWA_FAM3.h"

// The FA-M3 commands over TCP (driver "YOKOGAWA FA-M3 TCP", protocolId 59):
// no station, CR LF in place of STX/ETX.
class ProtocolYOKOGAWA_FAM3_Tcp : public ProtocolYOKOGAWA_FAM3
{
public:
    explicit ProtocolYOKOGAWA_FAM3_Tcp(int id);

    int deviceType() const override;
    int protocolId() const override;
};

#endif
