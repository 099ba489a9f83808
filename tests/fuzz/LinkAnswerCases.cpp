/*
 * Runs fuzzed answer streams through several link drivers, each with its own table of scenarios.
 * An entry point uses its first byte to pick the driver, then runBlockFrameInput() uses the next
 * byte to pick the scenario and takes the rest as the answer stream. Every driver runs with the
 * same setup, which holds each checked answer to the length its frame expects.
 */
#include "LinkAnswerCases.h"

#include "AbstractCmd.h"
#include "BlockFrameAnswerRun.h"
#include "ProtocolBrisk.h"
#include "ProtocolCX405ZLinkTcp.h"
#include "ProtocolG3MZLinkTcp.h"
#include "ProtocolG5MZLink.h"
#include "ProtocolMonitorG5M.h"
#include "ProtocolZLinkG1M.h"

namespace {

// Row order is part of the corpus format: append, never reorder.
const AnswerScenario kG1mScenarios[] = {
    // 0 a list of two words and a bit
    { CmdOP_Read, 140, -1, nullptr, 0, 3,
      { { 41, 0, TagType_UInt16, 1, -1, -1 }, { 41, 900, TagType_UInt32, 1, -1, -1 }, { 32, 5, TagType_Bit, 1, -1, -1 } } },
    // 1 a list with a bit of a word and a string
    { CmdOP_Read, 140, -1, nullptr, 0, 3,
      { { 41, 1, TagType_Bit, 1, -1, 3 }, { 41, 40, TagType_String, 6, -1, -1 }, { 43, 200, TagType_UInt32, 2, -1, -1 } } },
    // 2 a block read
    { CmdOP_Read, 140, -1, nullptr, 0, 1, { { 41, 10, TagType_UInt16, 4, -1, -1 } } },
};

// With a single row, every scenario byte picks row 0, yet the byte is still consumed.
const AnswerScenario kG5mScenarios[] = {
    { CmdOP_Read, 140, -1, nullptr, 0, 3,
      { { 37, 0, TagType_UInt16, 1, -1, -1 }, { 38, 9, TagType_UInt32, 1, -1, -1 }, { 32, 5, TagType_Bit, 8, -1, -1 } } },
};

// The write row's 65536 + 4 is 65540, a value that no longer fits in 16 bits.
const AnswerScenario kCxScenarios[] = {
    { CmdOP_Read, 140, -1, nullptr, 0, 3,
      { { 33, 100, TagType_UInt16, 1, -1, -1 }, { 33, 0, TagType_UInt32, 1, -1, -1 }, { 32, 4, TagType_Bit, 1, -1, 3 } } },
    { CmdOP_Read, 140, -1, nullptr, 0, 1, { { 36, 100, TagType_UInt8, 2, -1, -1 } } },
    { CmdOP_Write, 140, -1, "\x34\x12", 2, 1, { { 35, 65536 + 4, TagType_UInt16, 1, -1, -1 } } },
};

const AnswerScenario kG3mScenarios[] = {
    { CmdOP_Read, 140, -1, nullptr, 0, 3,
      { { 43, 210, TagType_UInt32, 1, -1, -1 }, { 41, 100, TagType_UInt16, 1, -1, -1 }, { 32, 5, TagType_Bit, 1, -1, -1 } } },
};

const AnswerScenario kBriskScenarios[] = {
    { CmdOP_Read, 140, -1, nullptr, 0, 3,
      { { 32, 0, TagType_Bit, 1, -1, -1 }, { 37, 5, TagType_UInt16, 1, -1, -1 }, { 38, 0, TagType_Bit, 1, -1, 4 } } },
};

// Shared by two drivers in runG5mBriskAnswerInput(), so a change here alters the runs of both.
const AnswerScenario kG5mMonitorScenarios[] = {
    { CmdOP_Read, 140, -1, nullptr, 0, 1, { { 37, 10, TagType_UInt16, 4, -1, -1 } } },
    { CmdOP_Read, 140, -1, nullptr, 0, 1, { { 32, 3, TagType_Bit, 20, -1, -1 } } },
    { CmdOP_Write, 140, -1, "\x34\x12", 2, 1, { { 38, 3, TagType_UInt16, 1, -1, -1 } } },
};

int ackBound(const UDRuntime::AbstractCmd *frame)
{
    return frame->ackLen();
}

// The read-only bound stays null and is skipped, since ackBound already covers read and write
// frames.
BlockFrameRunSetup setupFor(int ackBytes = 0)
{
    BlockFrameRunSetup setup;
    setup.stationNum = 1;
    setup.anyBound = &ackBound;
    setup.ackBytes = ackBytes;
    return setup;
}

// The row count is deduced from the array, so the scenario choice follows the table when a row is
// appended.
template <class Device, size_t N>
int run(const AnswerScenario (&scenarios)[N], const uint8_t *data, size_t size)
{
    return runBlockFrameInput<Device>(scenarios, N, data, size, setupFor());
}

} // namespace

int runLinkAnswerInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // For an input starting 7, 4: 7 % 5 is 2, the CX405 driver, and 4 % 3 is 1, its second row.
    // Changing the divisor would send existing corpus inputs to other drivers.
    switch (data[0] % 5) {
    case 0:
        return run<ProtocolZLinkG1M>(kG1mScenarios, data + 1, size - 1);
    case 1:
        return run<ProtocolG5MZLink>(kG5mScenarios, data + 1, size - 1);
    case 2:
        return run<ProtocolCX405ZLinkTcp>(kCxScenarios, data + 1, size - 1);
    case 3:
        return run<ProtocolG3MZLinkTcp>(kG3mScenarios, data + 1, size - 1);
    default:
        return run<ProtocolBrisk>(kBriskScenarios, data + 1, size - 1);
    }
}

// Even first bytes pick the monitor driver, odd ones Brisk. An input starting 3, 5 runs Brisk on
// row 5 % 3 = 2, the write. A lone first byte leaves nothing for the scenario, and the run returns
// at once.
int runG5mBriskAnswerInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    if (data[0] % 2 == 0)
        return run<ProtocolMonitorG5M>(kG5mMonitorScenarios, data + 1, size - 1);
    return run<ProtocolBrisk>(kG5mMonitorScenarios, data + 1, size - 1);
}
