/*
 * Overrides the two values that set the one-based variant apart; framing stays inherited.
 */
#include "ProtocolModbusTcp_Base1.h"

ProtocolModbusTcp_Base1::ProtocolModbusTcp_Base1(int id)
    : ProtocolModbusTcp(id)
{
}

int ProtocolModbusTcp_Base1::protocolId() const
{
    return 71;
}

int ProtocolModbusTcp_Base1::hmiStart() const
{
    return 1;
}
