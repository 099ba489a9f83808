#ifndef MODBUSTCPANSWERCASE_H
#define MODBUSTCPANSWERCASE_H

#include <cstddef>
#include <cstdint>

// Random answers for the Modbus TCP device. Input: one byte choosing a
// planned block (tags, operation, frame size), then the bytes the socket
// delivers. They run through the whole exchange (MBAP check, answer check,
// scatter into the tags) and, copied into a buffer of exactly their length,
// straight through the answer check and the engine's scatter.
class ModbusTcpAnswerCase
{
public:
    static int run(const uint8_t *data, size_t size);
};

#endif
