/*
 * Ties the Modbus ASCII device class to the driver name given to the factory base.
 */
#ifndef MODBUSASCII_H
#define MODBUSASCII_H

#include "ProtocolFactory.h"
#include "ProtocolModbusAscii.h"

// Driver "MODBUS ASCII".
class ModbusAscii : public ProtocolFactory<ProtocolModbusAscii>
{
public:
    ModbusAscii() : ProtocolFactory<ProtocolModbusAscii>(QByteArrayLiteral("MODBUS ASCII")) {}
};

#endif
