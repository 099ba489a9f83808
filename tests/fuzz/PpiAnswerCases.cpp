#include "PpiAnswerCases.h"

#include "AbstractCmd.h"
#include "CMDContainer.h"
#include "FuzzCase.h"
#include "ProtocolS7_200.h"
#include "ProtocolS7_200_smart.h"
#include "ScenarioPlan.h"
#include "ScriptedLine.h"
#include "TagNode.h"

#include <algorithm>
#include <vector>

namespace {

// More than the reception ever looks at for one frame, times the attempts.
constexpr size_t kMaxInput = 8192;

// A scripted line that counts the bytes it hands out.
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

// recvAnswer and checkAnswer straight, on the first frame of the plan, with
// the answer in a buffer of exactly the bytes taken.
void checkFrame(ProtocolPpiBase &device, CountingLine &line, UDRuntime::AbstractCmd *frame, const QByteArray &stream)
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
    if (!frame->isReadCmd())
        return;
    FUZZ_CHECK(code <= askedBytes(frame));
    UDRuntime::Error ok;
    device.cmdResult(frame, &ok, answer.data(), code);
}

template <class Device>
int runDevice(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const AnswerScenario &scenario = kScenarios[data[0] % (sizeof kScenarios / sizeof kScenarios[0])];
    const QByteArray stream = QByteArray::fromRawData(reinterpret_cast<const char *>(data + 1),
                                                      int(std::min(size - 1, kMaxInput)));
    prepareAnswerRun();
    CountingLine line;   // outlives the device that uses it
    Device device(1);
    device.setProperty("stationNum", 2);
    device.setProperty("readCount", scenario.readCount);
    device.setProperty("writeCount", scenario.readCount);
    device.setProperty("interval", 2);
    device.setProperty("timeout", 1000);
    device.setProperty("resendCounts", 1);
    device.setProperty("responseDelay", 0);
    device.setPhysicalDevice(&line);

    TagPlanStand stand;
    if (planScenario(device, stand, scenario, scenario.writeData, scenario.writeLen)) {
        line.replay(stream);
        for (UDRuntime::CMDContainer *c : qAsConst(stand.plan))
            device.handleCmd(*c);
        // Past the job's acknowledgement, the stream starts with the answer to the poll.
        if (!stand.plan.isEmpty() && stand.plan.first()->cmdCount() > 0)
            checkFrame(device, line, stand.plan.first()->cmdAt(0), stream.mid(1));
    }
    stand.releasePlan();
    return 0;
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
