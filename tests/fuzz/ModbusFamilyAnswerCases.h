#ifndef MODBUSFAMILYANSWERCASES_H
#define MODBUSFAMILYANSWERCASES_H

#include <cstddef>
#include <cstdint>

// Random answers for the devices built on the Modbus codec with framings or
// checks of their own: Modbus ASCII, the Delta DVP counters over RTU and
// ASCII, JW984 and LE/LM. Input as for the RTU checker: one byte choosing a
// planned block, then the bytes the line delivers.
namespace ModbusFamilyAnswerCases {

int runModbusAscii(const uint8_t *data, size_t size);
int runDeltaDvpRtu(const uint8_t *data, size_t size);
int runDeltaDvpAscii(const uint8_t *data, size_t size);
int runJW984(const uint8_t *data, size_t size);
int runLeLm(const uint8_t *data, size_t size);

} // namespace ModbusFamilyAnswerCases

#endif
