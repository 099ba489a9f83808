#ifndef MAKERMODBUSANSWERCASES_H
#define MAKERMODBUSANSWERCASES_H

#include <cstddef>
#include <cstdint>

// Random answers for the maker's Modbus devices with codes of their own:
// the Bx300 over RTU and TCP (0x21..0x40 checked as the standard codes)
// and the CX405's block frames (0x5X, 0x21/0x25). Input as for the RTU
// checker: one byte choosing a planned block, then the line's bytes.
namespace MakerModbusAnswerCases {

int runBx300Rtu(const uint8_t *data, size_t size);
int runBx300Tcp(const uint8_t *data, size_t size);
int runCx405Blocks(const uint8_t *data, size_t size);

} // namespace MakerModbusAnswerCases

#endif
