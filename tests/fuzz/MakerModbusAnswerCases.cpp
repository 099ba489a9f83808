#include "MakerModbusAnswerCases.h"

#include "ModbusAnswerHarness.h"
#include "ProtocolBx300.h"
#include "ProtocolBx300Tcp.h"
#include "ProtocolCX405ZLinkTcp.h"

namespace {

// Row order of every table is part of the corpus format: append, never reorder.
const AnswerScenario kBx300[] = {
    // 0 area 35 (own read code 0x33), two words
    { CmdOP_Read, 100, -1, nullptr, 0, 2, { { 35, 4, TagType_UInt16, 1, -1, -1 }, { 35, 5, TagType_UInt16, 1, -1, -1 } } },
    // 1 area 37 bytes (0x21)
    { CmdOP_Read, 100, -1, nullptr, 0, 1, { { 37, 10, TagType_UInt8, 3, -1, -1 } } },
    // 2 area 33 bits (0x31)
    { CmdOP_Read, 100, -1, nullptr, 0, 1, { { 33, 16, TagType_Bit, 8, -1, -1 } } },
    // 3 area 35 written (0x40)
    { CmdOP_Write, 100, -1, "\x34\x12", 2, 1, { { 35, 4, TagType_UInt16, 1, -1, -1 } } },
    // 4 area 34 words
    { CmdOP_Read, 100, -1, nullptr, 0, 1, { { 34, 7, TagType_UInt32, 2, -1, -1 } } },
};

const AnswerScenario kCx405[] = {
    // 0 area 36 below bit 8192 (0x21)
    { CmdOP_Read, 100, -1, nullptr, 0, 1, { { 36, 100, TagType_UInt8, 2, -1, -1 } } },
    // 1 area 35 (0x53)
    { CmdOP_Read, 100, -1, nullptr, 0, 1, { { 35, 65536 + 4, TagType_UInt16, 2, -1, -1 } } },
    // 2 area 35 written (0x50)
    { CmdOP_Write, 100, -1, "\x34\x12\x78\x56", 4, 1, { { 35, 65536 + 4, TagType_UInt16, 2, -1, -1 } } },
    // 3 area 36 above bit 8192 (0x51)
    { CmdOP_Read, 100, -1, nullptr, 0, 1, { { 36, 2000, TagType_UInt8, 1, -1, -1 } } },
};

} // namespace

int MakerModbusAnswerCases::runBx300Rtu(const uint8_t *data, size_t size)
{
    return runAnswerCase<ProtocolBx300>(kBx300, data, size);
}

int MakerModbusAnswerCases::runBx300Tcp(const uint8_t *data, size_t size)
{
    return runAnswerCase<ProtocolBx300Tcp>(kBx300, data, size);
}

int MakerModbusAnswerCases::runCx405Blocks(const uint8_t *data, size_t size)
{
    return runAnswerCase<ProtocolCX405ZLinkTcp>(kCx405, data, size);
}
