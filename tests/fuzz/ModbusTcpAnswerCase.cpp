#include "ModbusTcpAnswerCase.h"

#include "AbstractCmd.h"
#include "CMDContainer.h"
#include "ProtocolModbusTcp.h"
#include "RecordingDeviceManager.h"
#include "ScriptedLine.h"
#include "TagNode.h"

#include <memory>
#include <vector>

namespace {

struct TcpTagSpec
{
    int area;
    int address;
    TagDataType type;
    int count;
    int indexOffset; // < 0: not index-addressed
    int bitOffset;
};

struct TcpScenario
{
    CmdOPType op;
    int readCount;
    int writeBit;
    const char *writeData;
    int writeLen;
    int tagCount;
    TcpTagSpec tags[3];
};

// Row order is part of the corpus format: append, never reorder.
const TcpScenario kScenarios[] = {
    // 0 holding registers, three tags in one block
    { CmdOP_Read, 100, -1, nullptr, 0, 3,
      { { 36, 0, TagType_Int16, 1, -1, -1 }, { 36, 2, TagType_Int16, 1, -1, -1 }, { 36, 3, TagType_Int32, 1, -1, -1 } } },
    // 1 byte-reversed registers of mixed sizes, the later tag first
    { CmdOP_Read, 100, -1, nullptr, 0, 3,
      { { 37, 3, TagType_Double, 1, -1, -1 }, { 37, 0, TagType_UInt16, 1, -1, -1 }, { 37, 1, TagType_UInt32, 1, -1, -1 } } },
    // 2 coils in two blocks
    { CmdOP_Read, 100, -1, nullptr, 0, 2, { { 32, 3, TagType_Bit, 5, -1, -1 }, { 32, 20, TagType_Bit, 1, -1, -1 } } },
    // 3 one coil, one-shot read
    { CmdOP_OnceRead, 100, -1, nullptr, 0, 1, { { 40, 21, TagType_Bit, 1, -1, -1 } } },
    // 4 input registers cut into three frames
    { CmdOP_Read, 3, -1, nullptr, 0, 1, { { 35, 10, TagType_Int32, 4, -1, -1 } } },
    // 5 register write
    { CmdOP_Write, 100, -1, "\x78\x56\x34\x12", 4, 1, { { 36, 1, TagType_Int32, 1, -1, -1 } } },
    // 6 byte-reversed double across two frames
    { CmdOP_Read, 2, -1, nullptr, 0, 1, { { 37, 0, TagType_Double, 1, -1, -1 } } },
    // 7 index-addressed byte-reversed registers
    { CmdOP_Read, 100, -1, nullptr, 0, 1, { { 37, 100, TagType_Int32, 2, 7, -1 } } },
    // 8 bit inside a word: read, merge, write back
    { CmdOP_WriteBit, 100, 3, "\x01", 1, 1, { { 36, 7, TagType_Bit, 1, -1, 3 } } },
    // 9 coils write
    { CmdOP_Write, 100, -1, "\xCD\x01", 2, 1, { { 32, 19, TagType_Bit, 10, -1, -1 } } },
    // 10 text in holding registers
    { CmdOP_Read, 100, -1, nullptr, 0, 1, { { 36, 50, TagType_String, 10, -1, -1 } } },
};

constexpr size_t kScenarioCount = sizeof kScenarios / sizeof kScenarios[0];
constexpr size_t kMaxInput = 4096;

// One recording manager for every checker of the target: take the one
// another checker installed, or install one.
RecordingDeviceManager &tcpManager()
{
    if (auto *current = dynamic_cast<RecordingDeviceManager *>(UD::UnifiedDevices::ud()))
        return *current;
    auto *m = new RecordingDeviceManager;
    UD::UnifiedDevices::setUd(m);
    return *m;
}

std::unique_ptr<UDRuntime::TagNode> makeTag(const TcpTagSpec &spec)
{
    auto tag = std::make_unique<UDRuntime::TagNode>();
    tag->area = spec.area;
    tag->address = spec.address;
    tag->dataType = spec.type;
    tag->count = spec.count;
    tag->bitOffset = spec.bitOffset;
    tag->indexed = spec.indexOffset >= 0;
    tag->indexOffset = spec.indexOffset >= 0 ? spec.indexOffset : 0;
    tag->indexTagId = -1;
    tag->arrayCount = 1;
    tag->cycleTime = 1000;
    tag->initData(tag->byteSize());
    return tag;
}

// The answer check and the scatter on their own, with no slack behind the
// answer for a wrong length to hide in.
void checkExactAnswer(ProtocolModbusTcp &device, UDRuntime::CMDContainer &c, const uint8_t *data, size_t size)
{
    if (size == 0 || c.cmdCount() == 0 || !c.isReadCmd())
        return;
    std::vector<unsigned char> answer(data, data + qMin(size, size_t(UDRuntime::BlockFrameDevice::AnswerBufferSize)));
    const int len = static_cast<int>(answer.size());
    int code = len;
    UDRuntime::AbstractCmd *frame = c.cmdAt(0);
    if (device.checkAnswer(frame, answer.data(), len, &code) && code >= 0) {
        UDRuntime::Error ok;
        device.cmdResult(frame, &ok, answer.data(), code);
    }
}

} // namespace

int ModbusTcpAnswerCase::run(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const TcpScenario &scenario = kScenarios[data[0] % kScenarioCount];
    ++data;
    --size;
    if (size > kMaxInput)
        size = kMaxInput;

    RecordingDeviceManager &m = tcpManager();
    m.clearRecords();
    ScriptedLine line;
    ProtocolModbusTcp device(1);
    device.setProperty("stationNum", 0x11);
    device.setProperty("readCount", scenario.readCount);
    device.setProperty("writeCount", scenario.readCount);
    device.setProperty("interval", 5);
    device.setProperty("resendCounts", 1);
    device.setPhysicalDevice(&line);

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
    if (scenario.op == CmdOP_WriteBit) {
        for (UDRuntime::CMDContainer *c : qAsConst(plan))
            c->push_backBuffTags(scenario.writeData, scenario.writeLen);
    }
    line.setStream(QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<int>(size)));
    for (UDRuntime::CMDContainer *c : qAsConst(plan))
        device.handleCmd(*c);
    if (!plan.isEmpty())
        checkExactAnswer(device, *plan.first(), data, size);
    m.releaseContainers(plan);
    return 0;
}
