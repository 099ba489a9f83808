#include "OtherMakerAnswerCases.h"

#include "AbstractCmd.h"
#include "BlockFrameAnswerRun.h"
#include "ProtocolKoyoSnK.h"
#include "ProtocolYaskawaMP3000Extension.h"
#include "ProtocolYaskawaUdp.h"

namespace {

// Row order is part of the corpus format: append, never reorder.
const AnswerScenario kKoyoScenarios[] = {
    // 0 four words of area 41
    { CmdOP_Read, 140, -1, nullptr, 0, 1, { { 41, 1000, TagType_UInt16, 4, -1, -1 } } },
    // 1 bits of area 34
    { CmdOP_Read, 140, -1, nullptr, 0, 1, { { 34, 20, TagType_Bit, 20, -1, -1 } } },
    // 2 a word write
    { CmdOP_Write, 140, -1, "\x34\x12", 2, 1, { { 43, 4100, TagType_UInt16, 1, -1, -1 } } },
    // 3 a bit of a word: read, merged, written
    { CmdOP_WriteBit, 140, 3, "\x01", 1, 1, { { 41, 800, TagType_UInt16, 1, -1, -1 } } },
};

const AnswerScenario kYaskawaScenarios[] = {
    // 0 ten registers of M
    { CmdOP_Read, 140, -1, nullptr, 0, 1, { { 35, 100, TagType_UInt16, 10, -1, -1 } } },
    // 1 a double word write
    { CmdOP_Write, 140, -1, "\x78\x56\x34\x12", 4, 1, { { 35, 1000, TagType_UInt32, 1, -1, -1 } } },
    // 2 the last registers of S
    { CmdOP_Read, 140, -1, nullptr, 0, 1, { { 32, 8186, TagType_UInt16, 8, -1, -1 } } },
};

int koyoData(const UDRuntime::AbstractCmd *frame)
{
    return frame->ackLen() - 9;
}

int yaskawaData(const UDRuntime::AbstractCmd *frame)
{
    // MP23xx answers carry 30 bytes of head, MP3000 answers 22.
    return frame->ackLen() - (frame->sendData()[0] == 0x11 ? 22 : 30);
}

BlockFrameRunSetup setupFor(AnswerBound readBound, int ackBytes = 0)
{
    BlockFrameRunSetup setup;
    setup.stationNum = 1;
    setup.readBound = readBound;
    setup.ackBytes = ackBytes;
    return setup;
}

template <class Device, size_t N>
int run(const AnswerScenario (&scenarios)[N], const uint8_t *data, size_t size, const BlockFrameRunSetup &setup)
{
    return runBlockFrameInput<Device>(scenarios, N, data, size, setup);
}

} // namespace

int runKoyoAnswerInput(const uint8_t *data, size_t size)
{
    // The enquiry's 3-byte reply comes before the first block's answer.
    return run<ProtocolKoyoSnK>(kKoyoScenarios, data, size, setupFor(&koyoData, 3));
}

int runYaskawaAnswerInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    if (data[0] % 2 == 0)
        return run<ProtocolYaskawaUdp>(kYaskawaScenarios, data + 1, size - 1, setupFor(&yaskawaData));
    return run<ProtocolYaskawaMP3000Extension>(kYaskawaScenarios, data + 1, size - 1, setupFor(&yaskawaData));
}
