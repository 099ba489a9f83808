/*
 * Instantiates the shared factory template for the plain serial Modbus device and hands it the
 * driver name.
 */
#ifndef MODBUSRTUFACTORY_H
#define MODBUSRTUFACTORY_H

#include "ProtocolFactory.h"
#include "ProtocolModbusRtu.h"

// Driver "MODBUS".
class ModbusRtuFactory : public ProtocolFactory<ProtocolModbusRtu>
{
public:
    ModbusRtuFactory() : ProtocolFactory<ProtocolModbusRtu>(QByteArrayLiteral("MODBUS")) {}
};

#endif
