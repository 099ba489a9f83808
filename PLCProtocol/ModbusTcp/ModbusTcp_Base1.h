/*
 * Instantiates the factory template for ProtocolModbusTcp_Base1 under a name distinct from that of
 * the plain TCP driver.
 */
#ifndef MODBUSTCP_BASE1_H
#define MODBUSTCP_BASE1_H

#include "ProtocolFactory.h"
#include "ProtocolModbusTcp_Base1.h"

// Driver "MODBUS TCP/IP Base1".
class ModbusTcp_Base1 : public ProtocolFactory<ProtocolModbusTcp_Base1>
{
public:
    ModbusTcp_Base1() : ProtocolFactory<ProtocolModbusTcp_Base1>(QByteArrayLiteral("MODBUS TCP/IP Base1")) {}
};

#endif
