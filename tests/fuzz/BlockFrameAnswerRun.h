#ifndef BLOCKFRAMEANSWERRUN_H
#define BLOCKFRAMEANSWERRUN_H

#include "ScenarioPlan.h"
#include "ScriptedLine.h"

#include <QByteArray>
#include <QVariant>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace UDRuntime {
class AbstractCmd;
class BlockFrameDevice;
}

// More than the reception ever looks at for one frame, times the attempts.
constexpr size_t kMaxAnswerInput = 8192;

// A scripted line that counts the bytes it hands out.
class CountingLine : public ScriptedLine
{
public:
    void replay(const QByteArray &bytes);
    int read(void *buffer, int size) override;
    int delivered() const { return m_delivered; }

private:
    int m_delivered = 0;
};

// The most a checked answer may report for a frame.
using AnswerBound = int (*)(const UDRuntime::AbstractCmd *frame);

// What differs between the block-frame drivers run on a scripted line.
struct BlockFrameRunSetup
{
    int stationNum = 0;
    const char *extraProperty = nullptr;   // a driver's own setting, if it needs one
    QVariant extraValue;
    int ackBytes = 0;                      // bytes of the stream ahead of the first frame's answer
    AnswerBound readBound = nullptr;       // applied to read frames
    AnswerBound anyBound = nullptr;        // applied to every frame
};

// Gives the device the scenario's settings and `line`.
void configureBlockFrameDevice(UDRuntime::BlockFrameDevice &device, CountingLine &line,
                               const AnswerScenario &scenario, const BlockFrameRunSetup &setup);

// Plans the scenario, runs the plan against `stream`, then takes the first
// frame's answer apart by hand with the answer in a buffer of exactly the
// bytes taken, so that a read past it is the sanitizer's finding.
void runBlockFramePlan(UDRuntime::BlockFrameDevice &device, CountingLine &line, const AnswerScenario &scenario,
                       const QByteArray &stream, const BlockFrameRunSetup &setup);

// One fuzz input: its first byte picks the scenario, the rest is the stream.
template <class Device>
int runBlockFrameInput(const AnswerScenario *scenarios, size_t rows, const uint8_t *data, size_t size,
                       const BlockFrameRunSetup &setup)
{
    if (size == 0)
        return 0;
    const AnswerScenario &scenario = scenarios[data[0] % rows];
    const QByteArray stream = QByteArray::fromRawData(reinterpret_cast<const char *>(data + 1),
                                                      int(std::min(size - 1, kMaxAnswerInput)));
    prepareAnswerRun();
    CountingLine line;   // outlives the device that uses it
    Device device(1);
    configureBlockFrameDevice(device, line, scenario, setup);
    runBlockFramePlan(device, line, scenario, stream, setup);
    return 0;
}

#endif
