/*
 * Runs one fuzz input through a device: tags are built from a scenario row, the device plans them
 * into command containers, and each container is handled against a line fed with the input's
 * bytes. The first frame of the plan then meets the same bytes again, directly through checkAnswer
 * and cmdResult. The recording manager outlives a single input, so prepareAnswerRun comes first to
 * drop the records of the previous one.
 */
#include "ModbusAnswerHarness.h"

#include "AbstractCmd.h"
#include "BlockFrameDevice.h"
#include "CMDContainer.h"
#include "RecordingDeviceManager.h"
#include "TagNode.h"

#include <memory>
#include <vector>

namespace {

// More than any planned exchange can consume.
constexpr size_t kMaxInput = 4096;

// Whichever checker runs first installs the manager, the others take it over.
RecordingDeviceManager &manager()
{
    // The cast gives null both with no manager installed and with one of another type; either way
    // a new one is set.
    if (auto *current = dynamic_cast<RecordingDeviceManager *>(UD::UnifiedDevices::ud()))
        return *current;
    auto *m = new RecordingDeviceManager;
    UD::UnifiedDevices::setUd(m);
    return *m;
}

std::unique_ptr<UDRuntime::TagNode> makeTag(const AnswerTagSpec &spec)
{
    auto tag = std::make_unique<UDRuntime::TagNode>();
    tag->area = spec.area;
    tag->address = spec.address;
    tag->dataType = spec.type;
    tag->count = spec.count;
    tag->bitOffset = spec.bitOffset;
    tag->indexed = spec.indexOffset >= 0;
    // An offset of 7 gives an indexed tag with offset 7; -1 gives a plain tag with offset 0.
    tag->indexOffset = spec.indexOffset >= 0 ? spec.indexOffset : 0;
    tag->indexTagId = -1;
    tag->arrayCount = 1;
    tag->cycleTime = 1000;
    tag->initData(tag->byteSize());
    return tag;
}

// The answer check and the scatter on their own, with no slack behind the
// answer for a wrong length to hide in.
void checkExactAnswer(UDRuntime::BlockFrameDevice &device, UDRuntime::CMDContainer &c, const uint8_t *data,
                      size_t size)
{
    if (size == 0 || c.cmdCount() == 0 || !c.isReadCmd())
        return;
    std::vector<unsigned char> answer(data, data + qMin(size, size_t(UDRuntime::BlockFrameDevice::AnswerBufferSize)));
    const int len = static_cast<int>(answer.size());
    // Starts as the full length; checkAnswer may change it, and the scatter gets this value, not
    // len, as its size.
    int code = len;
    UDRuntime::AbstractCmd *frame = c.cmdAt(0);
    if (device.checkAnswer(frame, answer.data(), len, &code) && code >= 0) {
        UDRuntime::Error ok;
        device.cmdResult(frame, &ok, answer.data(), code);
    }
}

} // namespace

void prepareAnswerRun()
{
    manager().clearRecords();
}

int runAnswerScenario(UDRuntime::BlockFrameDevice &device, ScriptedLine &line, const AnswerScenario &scenario,
                      const uint8_t *data, size_t size)
{
    if (size > kMaxInput)
        size = kMaxInput;
    device.setProperty("stationNum", 0x11);
    device.setProperty("readCount", scenario.readCount);
    device.setProperty("writeCount", scenario.readCount);
    device.setProperty("interval", 5);
    device.setProperty("resendCounts", 1);
    device.setPhysicalDevice(&line);

    // Owns the nodes, while tagList holds bare pointers to them, so both must last until the plan
    // is released.
    std::vector<std::unique_ptr<UDRuntime::TagNode>> tags;
    std::vector<UDRuntime::TagNode *> tagList;
    for (int i = 0; i < scenario.tagCount; ++i) {
        tags.push_back(makeTag(scenario.tags[i]));
        tagList.push_back(tags.back().get());
    }
    UDRuntime::CmdMakeInfo info;
    info.device = &device;
    info.operationType = scenario.op;
    info.tags = tagList.data();
    info.tagCount = scenario.tagCount;
    info.writeData = scenario.writeData;
    info.writeDataSize = scenario.writeLen;
    info.writeBit = scenario.writeBit;
    info.writeCount = 1;
    if (scenario.writeData != nullptr)
        tagList.front()->setWriteData(scenario.writeData, scenario.writeLen);

    QVector<UDRuntime::CMDContainer *> plan;
    if (!device.makeCmd(info, plan, false))
        return 0;
    // The polling side hands the bit to write over in the tags buffer.
    if (scenario.op == CmdOP_WriteBit) {
        for (UDRuntime::CMDContainer *c : qAsConst(plan))
            c->push_backBuffTags(scenario.writeData, scenario.writeLen);
    }
    // fromRawData does not copy, so the input buffer must stay alive and unchanged while the line
    // is read.
    line.setStream(QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<int>(size)));
    for (UDRuntime::CMDContainer *c : qAsConst(plan))
        device.handleCmd(*c);
    // Starts again at the input's first byte, however much the exchange consumed.
    if (!plan.isEmpty())
        checkExactAnswer(device, *plan.first(), data, size);
    // Comes last because the check above still uses the first container.
    manager().releaseContainers(plan);
    return 0;
}
