#include "OmronAnswerCases.h"

#include "AbstractCmd.h"
#include "CMDContainer.h"
#include "FuzzCase.h"
#include "ProtocolOmronFINS.h"
#include "ProtocolOmronFINSTcp.h"
#include "ProtocolOmronFINSUdp.h"
#include "ProtocolOmronHostlink.h"
#include "ScenarioPlan.h"
#include "ScriptedLine.h"
#include "TagNode.h"

#include <algorithm>
#include <vector>

namespace {

constexpr size_t kMaxInput = 8192;

class CountingLine : public ScriptedLine
{
public:
    void replay(const QByteArray &bytes)
    {
        m_delivered = 0;
        setStream(bytes);
    }
    int read(void *buffer, int size) override
    {
        const int n = ScriptedLine::read(buffer, size);
        m_delivered += std::max(n, 0);
        return n;
    }
    int delivered() const { return m_delivered; }

private:
    int m_delivered = 0;
};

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

void checkFrame(UDRuntime::BlockFrameDevice &device, CountingLine &line, UDRuntime::AbstractCmd *frame,
                const QByteArray &stream)
{
    line.replay(stream);
    std::vector<unsigned char> buffer(UDRuntime::BlockFrameDevice::AnswerBufferSize);
    const int taken = device.recvAnswer(frame, buffer.data(), int(buffer.size()));
    FUZZ_CHECK(taken <= line.delivered() && taken <= int(buffer.size()));
    if (taken <= 0)
        return;
    std::vector<unsigned char> answer(buffer.begin(), buffer.begin() + taken);
    int code = taken;
    if (!device.checkAnswer(frame, answer.data(), taken, &code) || code < 0)
        return;
    FUZZ_CHECK(code <= taken);
    FUZZ_CHECK(code <= frame->ackLen());
    if (!frame->isReadCmd())
        return;
    UDRuntime::Error ok;
    device.cmdResult(frame, &ok, answer.data(), code);
}

template <class Device, size_t N>
int runDevice(const AnswerScenario (&scenarios)[N], const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const AnswerScenario &scenario = scenarios[data[0] % N];
    const QByteArray stream = QByteArray::fromRawData(reinterpret_cast<const char *>(data + 1),
                                                      int(std::min(size - 1, kMaxInput)));
    prepareAnswerRun();
    CountingLine line;
    Device device(1);
    device.setProperty("stationNum", 1);
    device.setProperty("readCount", scenario.readCount);
    device.setProperty("writeCount", scenario.readCount);
    device.setProperty("interval", 2);
    device.setProperty("timeout", 1000);
    device.setProperty("resendCounts", 1);
    device.setProperty("IP_Address", QStringLiteral("127.0.0.1"));
    device.setPhysicalDevice(&line);
    TagPlanStand stand;
    if (planScenario(device, stand, scenario, scenario.writeData, scenario.writeLen)) {
        line.replay(stream);
        for (UDRuntime::CMDContainer *c : qAsConst(stand.plan))
            device.handleCmd(*c);
        if (!stand.plan.isEmpty() && stand.plan.first()->cmdCount() > 0)
            checkFrame(device, line, stand.plan.first()->cmdAt(0), stream);
    }
    stand.releasePlan();
    return 0;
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
