#include "ModbusTcpAnswerCase.h"

#include "ModbusAnswerHarness.h"
#include "ProtocolModbusTcp.h"

namespace {

// Row order is part of the corpus format: append, never reorder.
const AnswerScenario kScenarios[] = {
    // 0 holding registers, three tags in one block
    { CmdOP_Read, 100, -1, nullptr, 0, 3,
      { { 36, 0, TagType_Int16, 1, -1, -1 }, { 36, 2, TagType_Int16, 1, -1, -1 }, { 36, 3, TagType_Int32, 1, -1, -1 } } },
    // 1 byte-reversed registers of mixed sizes, the later tag first
    { CmdOP_Read, 100, -1, nullptr, 0, 3,
      { { 37, 3, TagType_Double, 1, -1, -1 }, { 37, 0, TagType_UInt16, 1, -1, -1 }, { 37, 1, TagType_UInt32, 1, -1, -1 } } },
    // 2 coils in two blocks
    { CmdOP_Read, 100, -1, nullptr, 0, 2, { { 32, 3, TagType_Bit, 5, -1, -1 }, { 32, 20, TagType_Bit, 1, -1, -1 } } },
    // 3 one coil, one-shot read
    { CmdOP_OnceRead, 100, -1, nullptr, 0, 1, { { 40, 21, TagType_Bit, 1, -1, -1 } } },
    // 4 input registers cut into three frames
    { CmdOP_Read, 3, -1, nullptr, 0, 1, { { 35, 10, TagType_Int32, 4, -1, -1 } } },
    // 5 register write
    { CmdOP_Write, 100, -1, "\x78\x56\x34\x12", 4, 1, { { 36, 1, TagType_Int32, 1, -1, -1 } } },
    // 6 byte-reversed double across two frames
    { CmdOP_Read, 2, -1, nullptr, 0, 1, { { 37, 0, TagType_Double, 1, -1, -1 } } },
    // 7 index-addressed byte-reversed registers
    { CmdOP_Read, 100, -1, nullptr, 0, 1, { { 37, 100, TagType_Int32, 2, 7, -1 } } },
    // 8 bit inside a word: read, merge, write back
    { CmdOP_WriteBit, 100, 3, "\x01", 1, 1, { { 36, 7, TagType_Bit, 1, -1, 3 } } },
    // 9 coils write
    { CmdOP_Write, 100, -1, "\xCD\x01", 2, 1, { { 32, 19, TagType_Bit, 10, -1, -1 } } },
    // 10 text in holding registers
    { CmdOP_Read, 100, -1, nullptr, 0, 1, { { 36, 50, TagType_String, 10, -1, -1 } } },
};

} // namespace

int ModbusTcpAnswerCase::run(const uint8_t *data, size_t size)
{
    return runAnswerCase<ProtocolModbusTcp>(kScenarios, data, size);
}
