#ifndef PROTOCOLMODBUSTCP_BASE1_H
#define PROTOCOLMODBUSTCP_BASE1_H

#include "ProtocolModbusTcp.h"

// Modbus TCP with panel addresses counted from 1: only the area table and
// the legacy number differ, the frames are those of ProtocolModbusTcp.
class ProtocolModbusTcp_Base1 : public ProtocolModbusTcp
{
public:
    explicit ProtocolModbusTcp_Base1(int id);

    int protocolId() const override;

protected:
    int hmiStart() const override;
};

#endif
