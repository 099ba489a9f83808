#include "OtherMakersAnswerCases.h"

#include "AbstractCmd.h"
#include "BlockFrameAnswerRun.h"
#include "FuzzCase.h"
#include "ProtocolAIBus.h"
#include "ProtocolFATEK.h"
#include "ProtocolKeyence.h"
#include "ProtocolKeyenceTcp.h"
#include "ProtocolLGMasterKDirect.h"
#include "ProtocolLGXbcCpuDirect.h"
#include "ProtocolPanasonic.h"
#include "ProtocolPanasonicEthernet.h"
#include "ProtocolSOHO.h"
#include "ProtocolYOKOGAWA_FAM3.h"
#include "ProtocolYOKOGAWA_FAM3_Tcp.h"
#include "TagNode.h"

namespace {

// Row order is part of the corpus format: append, never reorder.
const AnswerScenario kKeyenceScenarios[] = {
    // 0 three DM words
    { CmdOP_Read, 140, -1, nullptr, 0, 1, { { 37, 100, TagType_UInt16, 3, -1, -1 } } },
    // 1 a DM word written
    { CmdOP_Write, 140, -1, "\x34\x12", 2, 1, { { 37, 5, TagType_UInt16, 1, -1, -1 } } },
    // 2 twenty T contacts: MBS, then MBR
    { CmdOP_Read, 140, -1, nullptr, 0, 1, { { 46, 0, TagType_Bit, 20, -1, -1 } } },
    // 3 two TS values
    { CmdOP_Read, 140, -1, nullptr, 0, 1, { { 47, 7, TagType_UInt32, 2, -1, -1 } } },
    // 4 400 DM words: two frames
    { CmdOP_Read, 400, -1, nullptr, 0, 1, { { 37, 0, TagType_UInt16, 400, -1, -1 } } },
    // 5 bit 3 of a DM word written: read, then write
    { CmdOP_WriteBit, 140, 3, "\x01", 1, 1, { { 37, 5, TagType_Bit, 1, -1, 3 } } },
};

const AnswerScenario kMewtocolScenarios[] = {
    // 0 ten DT words
    { CmdOP_Read, 140, -1, nullptr, 0, 1, { { 29, 100, TagType_UInt16, 10, -1, -1 } } },
    // 1 a DT word written
    { CmdOP_Write, 140, -1, "\x34\x12", 2, 1, { { 29, 5, TagType_UInt16, 1, -1, -1 } } },
    // 2 contact R 12 bit 3 set
    { CmdOP_WriteBit, 140, 3, "\x01", 1, 1, { { 22, 12, TagType_Bit, 1, -1, 3 } } },
    // 3 twenty T contacts
    { CmdOP_Read, 140, -1, nullptr, 0, 1, { { 25, 0, TagType_Bit, 20, -1, -1 } } },
};

const AnswerScenario kSmallSerialScenarios[] = {
    // 0 two words of each device's main word area (FATEK D, AI bus SV, Master-K 39, FA-M3 D)
    { CmdOP_Read, 140, -1, nullptr, 0, 1, { { 0, 1, TagType_UInt16, 2, -1, -1 } } },
    // 1 a word written
    { CmdOP_Write, 140, -1, "\x34\x12", 2, 1, { { 0, 1, TagType_UInt16, 1, -1, -1 } } },
    // 2 bit 3 of a word written
    { CmdOP_WriteBit, 140, 3, "\x01", 1, 1, { { 0, 1, TagType_Bit, 1, -1, 3 } } },
};

// LG XBC and SOHO plan their own areas: scenarios of their own.
const AnswerScenario kXbcScenarios[] = {
    // 0 two words of DW
    { CmdOP_Read, 140, -1, nullptr, 0, 1, { { 38, 100, TagType_UInt16, 2, -1, -1 } } },
    // 1 bits of TX
    { CmdOP_Read, 140, -1, nullptr, 0, 1, { { 49, 35, TagType_Bit, 8, -1, -1 } } },
    // 2 a bit of MW set in one frame
    { CmdOP_WriteBit, 140, 3, "\x01", 1, 1, { { 33, 10, TagType_UInt16, 1, -1, -1 } } },
    // 3 a word write
    { CmdOP_Write, 140, -1, "\x34\x12", 2, 1, { { 33, 4, TagType_UInt16, 1, -1, -1 } } },
};

const AnswerScenario kSohoScenarios[] = {
    // 0 two words at 0x1010 (doubled DLE)
    { CmdOP_Read, 140, -1, nullptr, 0, 1, { { 32, 0x1010, TagType_UInt16, 2, -1, -1 } } },
    // 1 double words
    { CmdOP_Read, 140, -1, nullptr, 0, 1, { { 33, 8, TagType_UInt32, 2, -1, -1 } } },
    // 2 a word write
    { CmdOP_Write, 140, -1, "\x34\x12", 2, 1, { { 32, 5, TagType_UInt16, 1, -1, -1 } } },
};

int ackBound(const UDRuntime::AbstractCmd *frame)
{
    return frame->ackLen();
}

// A contact read's answer comes after MBR: at most 2 bytes a word of 16 contacts.
int keyenceBound(const UDRuntime::AbstractCmd *frame)
{
    return 4 * int(frame->count);
}

BlockFrameRunSetup setupWith(AnswerBound read, AnswerBound any)
{
    BlockFrameRunSetup setup;
    setup.stationNum = 1;
    setup.readBound = read;
    setup.anyBound = any;
    return setup;
}

template <class Device, size_t N>
int runDevice(const AnswerScenario (&scenarios)[N], const uint8_t *data, size_t size, const BlockFrameRunSetup &setup)
{
    return runBlockFrameInput<Device>(scenarios, N, data, size, setup);
}

template <class Device>
int keyence(const uint8_t *data, size_t size)
{
    return runDevice<Device>(kKeyenceScenarios, data, size, setupWith(&keyenceBound, nullptr));
}

template <class Device>
int mewtocol(const uint8_t *data, size_t size)
{
    return runDevice<Device>(kMewtocolScenarios, data, size, setupWith(nullptr, &ackBound));
}

// The small devices' scenarios with their own main word area.
template <class Device, int Area>
int smallSerial(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    AnswerScenario scenario = kSmallSerialScenarios[data[0] % (sizeof kSmallSerialScenarios / sizeof kSmallSerialScenarios[0])];
    scenario.tags[0].area = Area;
    return runBlockFrameInput<Device>(&scenario, 1, data, size, setupWith(nullptr, &ackBound));
}

// The data bytes an XBC answer (STX, 2 hex digits a byte, ETX, 4 more) and a
// SOHO answer (10 bytes of frame) carry.
int xbcData(const UDRuntime::AbstractCmd *frame)
{
    return (frame->ackLen() - 4) / 2;
}

int sohoData(const UDRuntime::AbstractCmd *frame)
{
    return (frame->ackLen() - 10) / 2;
}

int xbc(const uint8_t *data, size_t size)
{
    return runDevice<ProtocolLGXbcCpuDirect>(kXbcScenarios, data, size, setupWith(&xbcData, nullptr));
}

int soho(const uint8_t *data, size_t size)
{
    return runDevice<ProtocolSOHO>(kSohoScenarios, data, size, setupWith(&sohoData, nullptr));
}

// Row order is part of the corpus format: append, never reorder.
const FuzzCase kKeyenceCases[] = {
    { "serial", &keyence<ProtocolKeyence> },
    { "tcp", &keyence<ProtocolKeyenceTcp> },
};

const FuzzCase kMewtocolCases[] = {
    { "serial", &mewtocol<ProtocolPanasonic> },
    { "tcp", &mewtocol<ProtocolPanasonicEthernet> },
};

const FuzzCase kSmallSerialCases[] = {
    { "fatek", &smallSerial<ProtocolFATEK, 29> },
    { "aibus", &smallSerial<ProtocolAIBus, 34> },
    { "masterk", &smallSerial<ProtocolLGMasterKDirect, 39> },
    { "fam3", &smallSerial<ProtocolYOKOGAWA_FAM3, 37> },
    { "fam3tcp", &smallSerial<ProtocolYOKOGAWA_FAM3_Tcp, 37> },
    { "xbc", &xbc },
    { "soho", &soho },
};

template <size_t N>
int pick(const FuzzCase (&cases)[N], const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    return cases[data[0] % N].run(data + 1, size - 1);
}

} // namespace

int runKeyenceAnswerInput(const uint8_t *data, size_t size)
{
    return pick(kKeyenceCases, data, size);
}

int runMewtocolAnswerInput(const uint8_t *data, size_t size)
{
    return pick(kMewtocolCases, data, size);
}

int runSmallSerialAnswerInput(const uint8_t *data, size_t size)
{
    return pick(kSmallSerialCases, data, size);
}
