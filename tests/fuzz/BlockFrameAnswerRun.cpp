/*
 * Plans a scenario on a block-frame device, lets the device run the whole plan against a given
 * byte stream, then replays the stream and takes the first frame's answer through reception, check
 * and result by hand. Each length is held against the one before it: bytes delivered by the line,
 * bytes taken, bytes the check reports. The plan is released last because the frame under test
 * belongs to it.
 */
#include "BlockFrameAnswerRun.h"

#include "AbstractCmd.h"
#include "BlockFrameDevice.h"
#include "CMDContainer.h"
#include "TagNode.h"
#include "TagPlanStand.h"

#include <vector>

void CountingLine::replay(const QByteArray &bytes)
{
    m_delivered = 0;
    setStream(bytes);
}

int CountingLine::read(void *buffer, int size)
{
    const int n = ScriptedLine::read(buffer, size);
    // A failed read returns a negative count, which must not lower the total.
    m_delivered += std::max(n, 0);
    return n;
}

void configureBlockFrameDevice(UDRuntime::BlockFrameDevice &device, CountingLine &line,
                               const AnswerScenario &scenario, const BlockFrameRunSetup &setup)
{
    device.setProperty("stationNum", setup.stationNum);
    device.setProperty("readCount", scenario.readCount);
    device.setProperty("writeCount", scenario.readCount);
    device.setProperty("interval", 2);
    device.setProperty("timeout", 1000);
    device.setProperty("resendCounts", 1);
    if (setup.extraProperty)
        device.setProperty(setup.extraProperty, setup.extraValue);
    device.setPhysicalDevice(&line);
}

namespace {

void checkFrame(UDRuntime::BlockFrameDevice &device, CountingLine &line, UDRuntime::AbstractCmd *frame,
                const QByteArray &stream, const BlockFrameRunSetup &setup)
{
    line.replay(stream);
    std::vector<unsigned char> buffer(UDRuntime::BlockFrameDevice::AnswerBufferSize);
    const int taken = device.recvAnswer(frame, buffer.data(), int(buffer.size()));
    FUZZ_CHECK(taken <= line.delivered() && taken <= int(buffer.size()));
    if (taken <= 0)
        return;
    std::vector<unsigned char> answer(buffer.begin(), buffer.begin() + taken);
    // Goes in as the length taken; checkAnswer() may change it, and a negative value ends the run
    // like a refusal.
    int code = taken;
    if (!device.checkAnswer(frame, answer.data(), taken, &code) || code < 0)
        return;
    FUZZ_CHECK(code <= taken);
    if (setup.anyBound)
        FUZZ_CHECK(code <= setup.anyBound(frame));
    // A write frame has no data to hand on, so it stops after the general bound.
    if (!frame->isReadCmd())
        return;
    if (setup.readBound)
        FUZZ_CHECK(code <= setup.readBound(frame));
    UDRuntime::Error ok;
    device.cmdResult(frame, &ok, answer.data(), code);
}

} // namespace

void runBlockFramePlan(UDRuntime::BlockFrameDevice &device, CountingLine &line, const AnswerScenario &scenario,
                       const QByteArray &stream, const BlockFrameRunSetup &setup)
{
    TagPlanStand stand;
    if (planScenario(device, stand, scenario, scenario.writeData, scenario.writeLen)) {
        line.replay(stream);
        for (UDRuntime::CMDContainer *c : qAsConst(stand.plan))
            device.handleCmd(*c);
        // The hand-made pass starts at the first frame's own answer, so any acknowledgement bytes
        // ahead of it are skipped.
        if (!stand.plan.isEmpty() && stand.plan.first()->cmdCount() > 0)
            checkFrame(device, line, stand.plan.first()->cmdAt(0), stream.mid(setup.ackBytes), setup);
    }
    stand.releasePlan();
}
