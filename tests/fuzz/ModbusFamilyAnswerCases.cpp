#include "ModbusFamilyAnswerCases.h"

#include "ModbusAnswerHarness.h"
#include "ProtocolDeltaDVP.h"
#include "ProtocolDeltaDVPAscii.h"
#include "ProtocolHollsys.h"
#include "ProtocolJW984.h"
#include "ProtocolModbusAscii.h"

namespace {

// Row order of every table is part of the corpus format: append, never reorder.
const AnswerScenario kAscii[] = {
    // 0 holding registers, three tags in one block
    { CmdOP_Read, 100, -1, nullptr, 0, 3,
      { { 36, 0, TagType_Int16, 1, -1, -1 }, { 36, 2, TagType_Int16, 1, -1, -1 }, { 36, 3, TagType_Int32, 1, -1, -1 } } },
    // 1 byte-reversed registers of mixed sizes
    { CmdOP_Read, 100, -1, nullptr, 0, 3,
      { { 37, 0, TagType_UInt16, 1, -1, -1 }, { 37, 1, TagType_UInt32, 1, -1, -1 }, { 37, 3, TagType_Double, 1, -1, -1 } } },
    // 2 coils in two blocks
    { CmdOP_Read, 100, -1, nullptr, 0, 2, { { 32, 3, TagType_Bit, 5, -1, -1 }, { 32, 20, TagType_Bit, 1, -1, -1 } } },
    // 3 one coil, one-shot read
    { CmdOP_OnceRead, 100, -1, nullptr, 0, 1, { { 40, 21, TagType_Bit, 1, -1, -1 } } },
    // 4 input registers cut into three frames
    { CmdOP_Read, 3, -1, nullptr, 0, 1, { { 35, 10, TagType_Int32, 4, -1, -1 } } },
    // 5 register write
    { CmdOP_Write, 100, -1, "\x78\x56\x34\x12", 4, 1, { { 36, 1, TagType_Int32, 1, -1, -1 } } },
    // 6 bit inside a word: read, merge, write back
    { CmdOP_WriteBit, 100, 3, "\x01", 1, 1, { { 36, 7, TagType_Bit, 1, -1, 3 } } },
};

const AnswerScenario kDvp[] = {
    // 0 counters 200..202 in one block
    { CmdOP_Read, 100, -1, nullptr, 0, 3,
      { { 42, 200, TagType_UInt32, 1, -1, -1 }, { 42, 201, TagType_UInt32, 1, -1, -1 },
        { 42, 202, TagType_UInt32, 1, -1, -1 } } },
    // 1 counter 201 written
    { CmdOP_Write, 100, -1, "\x45\x23\x01\x00", 4, 1, { { 42, 201, TagType_UInt32, 1, -1, -1 } } },
    // 2 data registers beyond 4096 (area 41 moves to 43)
    { CmdOP_Read, 100, -1, nullptr, 0, 2, { { 41, 5000, TagType_Int16, 1, -1, -1 }, { 41, 5001, TagType_Int32, 1, -1, -1 } } },
    // 3 inputs
    { CmdOP_OnceRead, 100, -1, nullptr, 0, 1, { { 33, 5, TagType_Bit, 3, -1, -1 } } },
    // 4 counters cut into frames of two
    { CmdOP_Read, 4, -1, nullptr, 0, 1, { { 42, 210, TagType_UInt32, 3, -1, -1 } } },
};

const AnswerScenario kJW984[] = {
    // 0 one coil
    { CmdOP_Read, 100, -1, nullptr, 0, 1, { { 32, 17, TagType_Bit, 1, -1, -1 } } },
    // 1 three holding registers
    { CmdOP_Read, 100, -1, nullptr, 0, 1, { { 34, 0, TagType_UInt16, 3, -1, -1 } } },
    // 2 input registers of two tags
    { CmdOP_OnceRead, 100, -1, nullptr, 0, 2, { { 35, 8, TagType_Int32, 1, -1, -1 }, { 35, 10, TagType_Int16, 1, -1, -1 } } },
    // 3 register write
    { CmdOP_Write, 100, -1, "\x34\x12", 2, 1, { { 34, 7, TagType_Int16, 1, -1, -1 } } },
    // 4 one input
    { CmdOP_OnceRead, 100, -1, nullptr, 0, 1, { { 33, 40, TagType_Bit, 1, -1, -1 } } },
};

const AnswerScenario kLeLm[] = {
    // 0 three bytes from an odd address of area 37
    { CmdOP_Read, 100, -1, nullptr, 0, 1, { { 37, 21, TagType_UInt8, 3, -1, -1 } } },
    // 1 bit 3 of byte 10 of area 34
    { CmdOP_Read, 100, -1, nullptr, 0, 1, { { 34, 10, TagType_Bit, 1, -1, 3 } } },
    // 2 two bytes of area 33 and a byte beside them
    { CmdOP_Read, 100, -1, nullptr, 0, 2, { { 33, 4, TagType_UInt16, 1, -1, -1 }, { 33, 6, TagType_UInt8, 1, -1, -1 } } },
    // 3 bit 6 of byte 4 of area 34: read the byte, write the coil
    { CmdOP_WriteBit, 100, 6, "\x01", 1, 1, { { 34, 4, TagType_Bit, 1, -1, 6 } } },
    // 4 word write in area 36
    { CmdOP_Write, 100, -1, "\x34\x12", 2, 1, { { 36, 8, TagType_UInt16, 1, -1, -1 } } },
    // 5 odd bytes of area 35 cut into frames
    { CmdOP_Read, 2, -1, nullptr, 0, 1, { { 35, 5, TagType_UInt8, 9, -1, -1 } } },
};

} // namespace

int ModbusFamilyAnswerCases::runModbusAscii(const uint8_t *data, size_t size)
{
    return runAnswerCase<ProtocolModbusAscii>(kAscii, data, size);
}

int ModbusFamilyAnswerCases::runDeltaDvpRtu(const uint8_t *data, size_t size)
{
    return runAnswerCase<ProtocolDeltaDVP>(kDvp, data, size);
}

int ModbusFamilyAnswerCases::runDeltaDvpAscii(const uint8_t *data, size_t size)
{
    return runAnswerCase<ProtocolDeltaDVPAscii>(kDvp, data, size);
}

int ModbusFamilyAnswerCases::runJW984(const uint8_t *data, size_t size)
{
    return runAnswerCase<ProtocolJW984>(kJW984, data, size);
}

int ModbusFamilyAnswerCases::runLeLm(const uint8_t *data, size_t size)
{
    return runAnswerCase<ProtocolHollsys>(kLeLm, data, size);
}
