#ifndef MODBUSANSWERHARNESS_H
#define MODBUSANSWERHARNESS_H

#include "CmdOPType.h"
#include "ScriptedLine.h"
#include "TagDataType.h"

#include <cstddef>
#include <cstdint>

namespace UDRuntime {
class BlockFrameDevice;
}

// What the Modbus answer checkers share: a table of planned blocks, and the
// run of one input through a device planned from one of them.
struct AnswerTagSpec
{
    int area;
    int address;
    TagDataType type;
    int count;
    int indexOffset; // < 0: not index-addressed
    int bitOffset;
};

struct AnswerScenario
{
    CmdOPType op;
    int readCount;
    int writeBit;
    const char *writeData;
    int writeLen;
    int tagCount;
    AnswerTagSpec tags[3];
};

// Plans the scenario's tags on `device` (already set up), feeds `data` down
// `line` through the whole exchange, then checks and scatters a copy of the
// answer of exactly its length.
int runAnswerScenario(UDRuntime::BlockFrameDevice &device, ScriptedLine &line, const AnswerScenario &scenario,
                      const uint8_t *data, size_t size);

// Shared manager set-up; one recording manager for every checker of the
// target.
void prepareAnswerRun();

// The first byte of `data` picks the scenario, the rest is the line's.
template <class Device, size_t N>
int runAnswerCase(const AnswerScenario (&scenarios)[N], const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const AnswerScenario &scenario = scenarios[data[0] % N];
    prepareAnswerRun();
    ScriptedLine line; // outlives the device that uses it
    Device device(1);
    return runAnswerScenario(device, line, scenario, data + 1, size - 1);
}

#endif
