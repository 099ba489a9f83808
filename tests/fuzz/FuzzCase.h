#ifndef FUZZCASE_H
#define FUZZCASE_H

#include <cstddef>
#include <cstdint>

// One answer checker under fuzz. The first byte of an input selects the
// checker (modulo the number of entries), the rest is the checker's own.
struct FuzzCase
{
    const char *name;
    int (*run)(const uint8_t *data, size_t size);
};

// Runs one input through the checker its first byte selects.
int runModbusAnswerInput(const uint8_t *data, size_t size);

#endif
