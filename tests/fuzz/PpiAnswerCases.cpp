#include "PpiAnswerCases.h"

#include "AbstractCmd.h"
#include "BlockFrameAnswerRun.h"
#include "FuzzCase.h"
#include "ProtocolS7_200.h"
#include "ProtocolS7_200_smart.h"
#include "TagNode.h"

#include <algorithm>

namespace {

// Row order is part of the corpus format: append, never reorder.
const AnswerScenario kScenarios[] = {
    // 0 VB100 x 4
    { CmdOP_Read, 140, -1, nullptr, 0, 1, { { 35, 100, TagType_UInt8, 4, -1, -1 } } },
    // 1 timer values T5 x 3
    { CmdOP_Read, 140, -1, nullptr, 0, 1, { { 36, 5, TagType_UInt16, 3, -1, -1 } } },
    // 2 counter value C7
    { CmdOP_Read, 140, -1, nullptr, 0, 1, { { 37, 7, TagType_UInt16, 1, -1, -1 } } },
    // 3 M2.3 := 1: read the byte, merge, write back
    { CmdOP_WriteBit, 140, 3, "\x01", 1, 1, { { 34, 2, TagType_Bit, 1, -1, 3 } } },
    // 4 VW10 := 0x1234
    { CmdOP_Write, 140, -1, "\x34\x12", 2, 1, { { 41, 10, TagType_UInt16, 1, -1, -1 } } },
    // 5 MD12 and SMD8
    { CmdOP_Read, 140, -1, nullptr, 0, 2, { { 44, 12, TagType_UInt32, 1, -1, -1 }, { 46, 8, TagType_UInt32, 1, -1, -1 } } },
    // 6 timer status bits 0..7
    { CmdOP_Read, 140, -1, nullptr, 0, 1, { { 52, 0, TagType_Bit, 8, -1, -1 } } },
    // 7 counter status bits 0..3
    { CmdOP_Read, 140, -1, nullptr, 0, 1, { { 53, 0, TagType_Bit, 4, -1, -1 } } },
    // 8 bit 12 of MW30
    { CmdOP_Read, 140, -1, nullptr, 0, 1, { { 40, 30, TagType_Bit, 1, -1, 12 } } },
    // 9 300 V bytes: three frames
    { CmdOP_Read, 140, -1, nullptr, 0, 1, { { 35, 0, TagType_UInt8, 300, -1, -1 } } },
    // 10 two timer values written
    { CmdOP_Write, 140, -1, "\x02\x01\x04\x03", 4, 1, { { 36, 9, TagType_UInt16, 2, -1, -1 } } },
    // 11 VD24 and an index-addressed input byte
    { CmdOP_Read, 140, -1, nullptr, 0, 2, { { 45, 24, TagType_Float, 1, -1, -1 }, { 32, 0, TagType_UInt8, 2, 3, -1 } } },
    // 12 MD20 := 0x11223344
    { CmdOP_Write, 140, -1, "\x44\x33\x22\x11", 4, 1, { { 44, 20, TagType_UInt32, 1, -1, -1 } } },
};

// What a read frame may deliver at most: its elements.
int askedBytes(const UDRuntime::AbstractCmd *frame)
{
    return frame->count * std::max<int>(frame->unitSize, 1);
}

const BlockFrameRunSetup kSetup = [] {
    BlockFrameRunSetup setup;
    setup.stationNum = 2;
    setup.extraProperty = "responseDelay";
    setup.extraValue = 0;
    // Past the job's acknowledgement, the stream starts with the answer to the poll.
    setup.ackBytes = 1;
    setup.readBound = &askedBytes;
    return setup;
}();

template <class Device>
int runDevice(const uint8_t *data, size_t size)
{
    return runBlockFrameInput<Device>(kScenarios, sizeof kScenarios / sizeof kScenarios[0], data, size, kSetup);
}

// Row order is part of the corpus format: append, never reorder.
const FuzzCase kCases[] = {
    { "s7-200", &runDevice<ProtocolS7_200> },
    { "s7-200-smart", &runDevice<ProtocolS7_200_smart> },
};

} // namespace

int runPpiAnswerInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    return kCases[data[0] % (sizeof kCases / sizeof kCases[0])].run(data + 1, size - 1);
}
