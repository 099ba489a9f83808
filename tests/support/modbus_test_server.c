/*
 * The Modbus slave of the tests and benchmarks (command line and control
 * lines: tools/ModbusSimulator/ModbusServe.c). Unless --set says otherwise,
 * input register i holds 0x1000 + i, discrete input i is on when i is a
 * multiple of 3, and coils and holding registers start at zero.
 */
#include "ModbusServe.h"

static void presetPattern(modbus_mapping_t *map)
{
    for (int i = 0; i < 65536; ++i) {
        map->tab_input_registers[i] = (uint16_t)(0x1000 + i);
        map->tab_input_bits[i] = (i % 3 == 0) ? 1 : 0;
    }
}

int main(int argc, char **argv)
{
    static const ModbusServeConfig config = { "modbus_test_server", presetPattern, NULL, 0, 0 };
    return modbusServeMain(argc, argv, &config);
}
