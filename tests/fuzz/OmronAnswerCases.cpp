#include "OmronAnswerCases.h"

#include "AbstractCmd.h"
#include "BlockFrameAnswerRun.h"
#include "FuzzCase.h"
#include "ProtocolOmronFINS.h"
#include "ProtocolOmronFINSTcp.h"
#include "ProtocolOmronFINSUdp.h"
#include "ProtocolOmronHostlink.h"
#include "TagNode.h"

#include <QString>

#include <algorithm>

namespace {

// Row order is part of the corpus format: append, never reorder.
const AnswerScenario kFinsScenarios[] = {
    // 0 two DM words
    { CmdOP_Read, 140, -1, nullptr, 0, 1, { { 35, 100, TagType_UInt16, 2, -1, -1 } } },
    // 1 sixteen timer flags
    { CmdOP_Read, 140, -1, nullptr, 0, 1, { { 40, 0, TagType_Bit, 16, -1, -1 } } },
    // 2 a DM word written
    { CmdOP_Write, 140, -1, "\x34\x12", 2, 1, { { 35, 2, TagType_UInt16, 1, -1, -1 } } },
    // 3 bit 3 of a CIO word written alone
    { CmdOP_WriteBit, 140, 3, "\x01", 1, 1, { { 32, 10, TagType_Bit, 1, -1, 3 } } },
    // 4 three scattered tags: a multiple-item read on the serial line
    { CmdOP_Read, 140, -1, nullptr, 0, 3,
      { { 35, 5, TagType_UInt16, 1, -1, -1 }, { 32, 7, TagType_UInt32, 1, -1, -1 }, { 34, 9, TagType_Int16, 1, -1, -1 } } },
    // 5 600 DM words: two frames
    { CmdOP_Read, 600, -1, nullptr, 0, 1, { { 35, 0, TagType_UInt16, 600, -1, -1 } } },
};

const AnswerScenario kHostlinkScenarios[] = {
    // 0 ten DM words
    { CmdOP_Read, 140, -1, nullptr, 0, 1, { { 41, 1234, TagType_UInt16, 10, -1, -1 } } },
    // 1 a word written
    { CmdOP_Write, 140, -1, "\x34\x12", 2, 1, { { 37, 3, TagType_UInt16, 1, -1, -1 } } },
    // 2 300 words: two frames
    { CmdOP_Read, 300, -1, nullptr, 0, 1, { { 41, 0, TagType_UInt16, 300, -1, -1 } } },
};

// Every frame, a write's acknowledgement too, stays within its expected answer.
int ackBound(const UDRuntime::AbstractCmd *frame)
{
    return frame->ackLen();
}

const BlockFrameRunSetup kSetup = [] {
    BlockFrameRunSetup setup;
    setup.stationNum = 1;
    setup.extraProperty = "IP_Address";
    setup.extraValue = QStringLiteral("127.0.0.1");
    setup.anyBound = &ackBound;
    return setup;
}();

template <class Device, size_t N>
int runDevice(const AnswerScenario (&scenarios)[N], const uint8_t *data, size_t size)
{
    return runBlockFrameInput<Device>(scenarios, N, data, size, kSetup);
}

template <class Device>
int finsDevice(const uint8_t *data, size_t size)
{
    return runDevice<Device>(kFinsScenarios, data, size);
}

// Row order is part of the corpus format: append, never reorder.
const FuzzCase kFinsCases[] = {
    { "serial", &finsDevice<ProtocolOmronFINS> },
    { "tcp", &finsDevice<ProtocolOmronFINSTcp> },
    { "udp", &finsDevice<ProtocolOmronFINSUdp> },
};

} // namespace

int runFinsAnswerInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    return kFinsCases[data[0] % (sizeof kFinsCases / sizeof kFinsCases[0])].run(data + 1, size - 1);
}

int runHostlinkAnswerInput(const uint8_t *data, size_t size)
{
    return runDevice<ProtocolOmronHostlink>(kHostlinkScenarios, data, size);
}
