#ifndef MODBUSSERVE_H
#define MODBUSSERVE_H

#include <modbus/modbus.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What a program built on the shared serving loop adds to it. */
typedef struct ModbusServeConfig {
    const char *name;                        /* program name in messages */
    void (*preset)(modbus_mapping_t *map);   /* start values, before --set; may be NULL */
    /* Called every tickMs milliseconds with the time since the start; may be NULL. */
    void (*tick)(modbus_mapping_t *map, long long elapsedMs);
    int tickMs;
    int defaultTcpPort;                      /* used without --tcp/--rtu; 0: one of them is required */
} ModbusServeConfig;

/* Parses the command line (see ModbusServe.c), serves, returns the exit code:
 * 0 after "quit" or the end of standard input, 1 when the line failed, 2 for a
 * bad command line or a port or tty that cannot be opened. */
int modbusServeMain(int argc, char **argv, const ModbusServeConfig *config);

#ifdef __cplusplus
}
#endif

#endif
