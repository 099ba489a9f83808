/*
 * Builds tags for a test and has a device plan them into containers. Both ways of planning fill a
 * CmdMakeInfo, give the previous plan back and then call makeCmd(), so containers from an earlier
 * call must not be used after a new one. The tags are owned here and have to outlive the plan made
 * for them.
 */
#include "TagPlanStand.h"

#include "CMDContainer.h"
#include "CommunicationDevice.h"
#include "RuntimeUnifiedDevices.h"
#include "TagNode.h"

UDRuntime::TagNode *TagPlanStand::addTag(int area, int address, TagDataType type, int count)
{
    auto tag = std::make_unique<UDRuntime::TagNode>();
    tag->area = area;
    tag->address = address;
    tag->dataType = type;
    tag->count = count;
    tag->cycleTime = 1000;
    tag->indexTagId = -1;
    tag->arrayCount = 1;
    tag->initData(tag->byteSize());
    tags.push_back(std::move(tag));
    return tags.back().get();
}

std::vector<UDRuntime::TagNode *> TagPlanStand::tagList() const
{
    std::vector<UDRuntime::TagNode *> list;
    for (const auto &t : tags)
        list.push_back(t.get());
    return list;
}

bool TagPlanStand::planAll(UDRuntime::CommunicationDevice &device, CmdOPType op, const QByteArray &writeData,
                           bool flag)
{
    // info.tags points into this local list, so it must live until makeCmd() has returned.
    std::vector<UDRuntime::TagNode *> list = tagList();
    UDRuntime::CmdMakeInfo info;
    info.device = &device;
    info.operationType = op;
    info.tags = list.data();
    info.tagCount = static_cast<int>(list.size());
    info.writeData = writeData.isEmpty() ? nullptr : writeData.constData();
    info.writeDataSize = writeData.size();
    releasePlan();
    return device.makeCmd(info, plan, flag);
}

UDRuntime::CMDContainer *TagPlanStand::planOne(UDRuntime::CommunicationDevice &device, CmdOPType op,
                                               const QByteArray &writeData, bool flag)
{
    // When this gives null because several containers came out, they stay in plan until the next
    // releasePlan().
    if (!planAll(device, op, writeData, flag) || plan.size() != 1)
        return nullptr;
    return plan.first();
}

UDRuntime::CMDContainer *TagPlanStand::planBitWrite(UDRuntime::CommunicationDevice &device,
                                                    UDRuntime::TagNode *tag, int bit, const QByteArray &value)
{
    UDRuntime::CmdMakeInfo info;
    info.device = &device;
    info.operationType = CmdOP_WriteBit;
    // The address of the parameter serves as an array of one tag, valid during this call.
    info.tags = &tag;
    info.tagCount = 1;
    info.writeData = value.constData();
    info.writeDataSize = value.size();
    info.writeBit = bit;
    info.writeCount = 1;
    releasePlan();
    if (!device.makeCmd(info, plan, false) || plan.size() != 1)
        return nullptr;
    plan.first()->push_backBuffTags(value.constData(), value.size());
    return plan.first();
}

void TagPlanStand::releasePlan()
{
    // Without a runtime manager installed the cast gives null, and plan keeps what it holds.
    if (auto *manager = dynamic_cast<UDRuntime::UnifiedDevices *>(UD::UnifiedDevices::ud()))
        manager->releaseContainers(plan);
}
