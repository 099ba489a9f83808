/*
 * Instantiates the factory template for the TCP device, which frames requests with an MBAP header
 * instead of a CRC.
 */
#ifndef MODBUSTCPFACTORY_H
#define MODBUSTCPFACTORY_H

#include "ProtocolFactory.h"
#include "ProtocolModbusTcp.h"

// Driver "MODBUS TCP/IP".
class ModbusTcpFactory : public ProtocolFactory<ProtocolModbusTcp>
{
public:
    ModbusTcpFactory() : ProtocolFactory<ProtocolModbusTcp>(QByteArrayLiteral("MODBUS TCP/IP")) {}
};

#endif
