/*
 * The demo's controller: the shared Modbus slave on 127.0.0.1:1502 (or the
 * --tcp port given) whose holding registers change over time:
 *   hr 0  counter: seconds since the start
 *   hr 1  ramp: 0 to 100 and back to 0, one step every 100 ms
 *   hr 2  square wave: 0 and 1, two seconds each
 * It answers the control lines of modbus_test_server (get, set, mute, quit...).
 */
#include "ModbusServe.h"

enum { CounterRegister = 0, RampRegister = 1, SquareRegister = 2, RampTop = 100 };

static void tick(modbus_mapping_t *map, long long elapsedMs)
{
    const long long steps = elapsedMs / 100;
    map->tab_registers[CounterRegister] = (uint16_t)(elapsedMs / 1000);
    map->tab_registers[RampRegister] = (uint16_t)(steps % (RampTop + 1));
    map->tab_registers[SquareRegister] = (uint16_t)((elapsedMs / 2000) % 2);
}

int main(int argc, char **argv)
{
    static const ModbusServeConfig config = { "ModbusSimulator", NULL, tick, 100, 1502 };
    return modbusServeMain(argc, argv, &config);
}
