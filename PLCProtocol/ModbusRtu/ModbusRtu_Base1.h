/*
 * Instantiates the factory template for the serial device whose area table has hmiStart 1, under
 * its own driver name.
 */
#ifndef MODBUSRTU_BASE1_H
#define MODBUSRTU_BASE1_H

#include "ProtocolFactory.h"
#include "ProtocolModbusRtu_Base1.h"

// Driver "MODBUS RTU Base1".
class ModbusRtu_Base1 : public ProtocolFactory<ProtocolModbusRtu_Base1>
{
public:
    ModbusRtu_Base1() : ProtocolFactory<ProtocolModbusRtu_Base1>(QByteArrayLiteral("MODBUS RTU Base1")) {}
};

#endif
