#ifndef MODBUSRTUANSWERCASE_H
#define MODBUSRTUANSWERCASE_H

#include <cstddef>
#include <cstdint>

// Random answers for the Modbus RTU device. Input: one byte choosing a
// planned block (tags, operation, frame size), then the bytes the line
// delivers. They run through the whole exchange (frame search, answer
// check, scatter into the tags) and, copied into a buffer of exactly their
// length, straight through the answer check and the engine's scatter.
class ModbusRtuAnswerCase
{
public:
    static int run(const uint8_t *data, size_t size);
};

#endif
