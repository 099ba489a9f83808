/*
 * The demo's controller: the shared Modbus slave on 127.0.0.1:1502 (or the
 * --tcp port given) whose holding registers change over time:
 *   hr 0  counter: one up every second from the start (a value set goes on from there)
 *   hr 1  ramp: 0 to 100 and back to 0, one step every 100 ms
 *   hr 2  square wave: 0 and 1, two seconds each
 *   hr 200-216 the trends' controller side: each second while the trigger word
 *          hr 200 is 0, ten sine values go to hr 201-210, hr 200 becomes
 *          0x8003 (bits 0 and 1 with bit 15) and hr 211 counts the batches;
 *          hr 212 follows a sine every 100 ms; hr 213-216 are the dynamic
 *          curve's lengths and angles (written by the panel)
 *   hr 1102 the MQTT link's start word: 1 (started) from the start
 * It answers the control lines of modbus_test_server (get, set, mute, quit...).
 */
#include "ModbusServe.h"

#include <math.h>

enum { CounterRegister = 0, RampRegister = 1, SquareRegister = 2, RampTop = 100 };
enum { TriggerRegister = 200, BatchRegister = 201, BatchLength = 10, BatchCountRegister = 211, SineRegister = 212 };

static uint16_t sineAt(double phase)
{
    return (uint16_t)lround(50.0 + 40.0 * sin(phase));
}

/* A batch a second, handed over only once the panel answered the last one
 * and has had half a second to read its own answer back (it sees a new
 * trigger only as a change of the word). */
static void trendTick(modbus_mapping_t *map, long long elapsedMs)
{
    static long long lastBatchSecond = -1;
    static long long answeredAt = -1;
    const long long second = elapsedMs / 1000;
    map->tab_registers[SineRegister] = sineAt((double)(elapsedMs / 100) * 0.2);
    if (map->tab_registers[TriggerRegister] != 0) {
        answeredAt = -1;
        return;
    }
    if (answeredAt < 0)
        answeredAt = elapsedMs;
    if (second == lastBatchSecond || elapsedMs - answeredAt < 500)
        return;
    lastBatchSecond = second;
    for (int i = 0; i < BatchLength; ++i)
        map->tab_registers[BatchRegister + i] = sineAt((double)(second + i) * 0.6);
    map->tab_registers[BatchCountRegister] = (uint16_t)(map->tab_registers[BatchCountRegister] + 1);
    map->tab_registers[TriggerRegister] = 0x8003;
}

static void tick(modbus_mapping_t *map, long long elapsedMs)
{
    static long long lastSecond = 0;
    const long long steps = elapsedMs / 100;
    const long long second = elapsedMs / 1000;
    map->tab_registers[CounterRegister] = (uint16_t)(map->tab_registers[CounterRegister] + (second - lastSecond));
    lastSecond = second;
    map->tab_registers[RampRegister] = (uint16_t)(steps % (RampTop + 1));
    map->tab_registers[SquareRegister] = (uint16_t)((elapsedMs / 2000) % 2);
    trendTick(map, elapsedMs);
}

enum { MqttStartRegister = 1102 };

static void preset(modbus_mapping_t *map)
{
    map->tab_registers[MqttStartRegister] = 1;
}

int main(int argc, char **argv)
{
    static const ModbusServeConfig config = { "ModbusSimulator", preset, tick, 100, 1502 };
    return modbusServeMain(argc, argv, &config);
}
