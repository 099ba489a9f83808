#include "MitsubishiAnswerCases.h"

#include "AbstractCmd.h"
#include "BlockFrameAnswerRun.h"
#include "FuzzCase.h"
#include "McFrameCodec.h"
#include "ProtocolFX1N.h"
#include "ProtocolFX2N.h"
#include "ProtocolFX3U.h"
#include "ProtocolFX5U.h"
#include "ProtocolFX5UTcpASCII.h"
#include "ProtocolFX5UTcpBinary.h"
#include "ProtocolMelSecAscll.h"
#include "ProtocolMelSecTcp.h"
#include "ProtocolMonitorG1M.h"
#include "ProtocolMonitorG2M.h"
#include "ProtocolMonitorG3M.h"
#include "TagNode.h"

#include <algorithm>
#include <vector>

namespace {

// Row order is part of the corpus format: append, never reorder.
const AnswerScenario kSerialScenarios[] = {
    // 0 three words of area 41 (G-series D) / area 41 of the FX
    { CmdOP_Read, 140, -1, nullptr, 0, 1, { { 41, 0, TagType_UInt16, 3, -1, -1 } } },
    // 1 20 bits of area 34
    { CmdOP_Read, 140, -1, nullptr, 0, 1, { { 34, 0, TagType_Bit, 20, -1, -1 } } },
    // 2 a word written to area 40
    { CmdOP_Write, 140, -1, "\x34\x12", 2, 1, { { 40, 2, TagType_UInt16, 1, -1, -1 } } },
    // 3 three bits written to area 34, one request each
    { CmdOP_Write, 140, -1, "\x05", 1, 1, { { 34, 1, TagType_Bit, 3, -1, -1 } } },
    // 4 a double word of area 43
    { CmdOP_Read, 140, -1, nullptr, 0, 1, { { 43, 200, TagType_UInt32, 1, -1, -1 } } },
    // 5 bit 3 of a word of area 40, read, merged and written back
    { CmdOP_WriteBit, 140, 3, "\x01", 1, 1, { { 40, 4, TagType_Bit, 1, -1, 3 } } },
    // 6 200 words of area 40: two frames
    { CmdOP_Read, 140, -1, nullptr, 0, 1, { { 40, 0, TagType_UInt16, 200, -1, -1 } } },
};

const AnswerScenario kMcScenarios[] = {
    // 0 ten words of area 47 (MELSEC D) / area 49 (FX5U D)
    { CmdOP_Read, 140, -1, nullptr, 0, 1, { { 47, 100, TagType_UInt16, 10, -1, -1 } } },
    // 1 20 bits of area 34 (M)
    { CmdOP_Read, 140, -1, nullptr, 0, 1, { { 34, 0, TagType_Bit, 20, -1, -1 } } },
    // 2 a word written
    { CmdOP_Write, 140, -1, "\x34\x12", 2, 1, { { 49, 2, TagType_UInt16, 1, -1, -1 } } },
    // 3 three bits written
    { CmdOP_Write, 140, -1, "\x05", 1, 1, { { 34, 1, TagType_Bit, 3, -1, -1 } } },
    // 4 a double word of area 55 (FX5U LN)
    { CmdOP_Read, 140, -1, nullptr, 0, 1, { { 55, 1, TagType_UInt32, 1, -1, -1 } } },
    // 5 bit 3 of a D word, read, merged and written back
    { CmdOP_WriteBit, 140, 3, "\x01", 1, 1, { { 49, 4, TagType_Bit, 1, -1, 3 } } },
};

int askedBytes(const UDRuntime::AbstractCmd *frame)
{
    // Bits come in whole words (or nibbles); a double word is 4 bytes.
    return std::max<int>(frame->count * std::max<int>(frame->unitSize, 1), (frame->count + 15) / 16 * 2) + 4;
}

const BlockFrameRunSetup kSetup = [] {
    BlockFrameRunSetup setup;
    setup.readBound = &askedBytes;
    return setup;
}();

template <class Device>
int serialDevice(const uint8_t *data, size_t size)
{
    return runBlockFrameInput<Device>(kSerialScenarios, sizeof kSerialScenarios / sizeof kSerialScenarios[0], data, size,
                                      kSetup);
}

template <class Device>
int mcDevice(const uint8_t *data, size_t size)
{
    return runBlockFrameInput<Device>(kMcScenarios, sizeof kMcScenarios / sizeof kMcScenarios[0], data, size, kSetup);
}

template <int FrameType, int Coding>
int codec(const uint8_t *data, size_t size)
{
    McParams params;
    params.frameType = FrameType;
    params.coding = Coding;
    McFrameCodec mc(params);
    // Exactly the answer: a read past it is the sanitizer's finding.
    std::vector<uint8_t> answer(data, data + std::min(size, kMaxAnswerInput));
    McAnswer parsed;
    if (!mc.parseAnswer(answer.data(), int(answer.size()), parsed))
        return 0;
    FUZZ_CHECK(parsed.dataSize >= 0 && parsed.dataSize <= int(answer.size()));
    FUZZ_CHECK(parsed.endCode == 0 || parsed.dataSize == 0);
    return 0;
}

// Row order is part of the corpus format: append, never reorder.
const FuzzCase kSerialCases[] = {
    { "g1m", &serialDevice<ProtocolMonitorG1M> },
    { "g2m", &serialDevice<ProtocolMonitorG2M> },
    { "g3m", &serialDevice<ProtocolMonitorG3M> },
    { "fx1n", &serialDevice<ProtocolFX1N> },
    { "fx2n", &serialDevice<ProtocolFX2N> },
    { "fx3u", &serialDevice<ProtocolFX3U> },
    { "fx5u", &serialDevice<ProtocolFX5U> },
};

const FuzzCase kMcCases[] = {
    { "codec 1E ASCII", &codec<McParams::Frame1E, McParams::Ascii> },
    { "codec 1E binary", &codec<McParams::Frame1E, McParams::Binary> },
    { "codec 3E ASCII", &codec<McParams::Frame3E, McParams::Ascii> },
    { "codec 3E binary", &codec<McParams::Frame3E, McParams::Binary> },
    { "codec 4E ASCII", &codec<McParams::Frame4E, McParams::Ascii> },
    { "codec 4E binary", &codec<McParams::Frame4E, McParams::Binary> },
    { "melsec binary", &mcDevice<ProtocolMelSecTcp> },
    { "melsec ascii", &mcDevice<ProtocolMelSecAscll> },
    { "fx5u ascii", &mcDevice<ProtocolFX5UTcpASCII> },
    { "fx5u binary", &mcDevice<ProtocolFX5UTcpBinary> },
};

} // namespace

int runMonitorAnswerInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    return kSerialCases[data[0] % (sizeof kSerialCases / sizeof kSerialCases[0])].run(data + 1, size - 1);
}

int runMcAnswerInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    return kMcCases[data[0] % (sizeof kMcCases / sizeof kMcCases[0])].run(data + 1, size - 1);
}
