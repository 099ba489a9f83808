/*
 * Turns a scenario's tag specs into planned commands: the tags go onto the stand, a CmdMakeInfo
 * describes the operation over them, and the device fills stand.plan from it. Buffers of a bit
 * write can only be filled afterwards, since the containers come from that plan.
 */
#include "ScenarioPlan.h"

#include "CMDContainer.h"
#include "CmdMakeInfo.h"
#include "CommunicationDevice.h"
#include "TagNode.h"

#include <vector>

bool planScenario(UDRuntime::CommunicationDevice &device, TagPlanStand &stand, const AnswerScenario &scenario,
                  const char *writeData, int writeLen)
{
    for (int i = 0; i < scenario.tagCount; ++i) {
        const AnswerTagSpec &spec = scenario.tags[i];
        UDRuntime::TagNode *tag = stand.addTag(spec.area, spec.address, spec.type, spec.count);
        tag->bitOffset = spec.bitOffset;
        // A negative indexOffset marks a tag that is not indexed, because 0 is a valid offset.
        tag->indexed = spec.indexOffset >= 0;
        tag->indexOffset = spec.indexOffset >= 0 ? spec.indexOffset : 0;
    }
    std::vector<UDRuntime::TagNode *> tags = stand.tagList();
    // front() needs a tag, so write data requires a tagCount above 0.
    if (writeData != nullptr)
        tags.front()->setWriteData(writeData, writeLen);
    UDRuntime::CmdMakeInfo info;
    info.device = &device;
    info.operationType = scenario.op;
    info.tags = tags.data();
    info.tagCount = int(tags.size());
    info.writeData = writeData;
    info.writeDataSize = writeLen;
    info.writeBit = scenario.writeBit;
    info.writeCount = 1;
    stand.releasePlan();
    if (!device.makeCmd(info, stand.plan, false))
        return false;
    if (scenario.op == CmdOP_WriteBit) {
        for (UDRuntime::CMDContainer *c : qAsConst(stand.plan))
            c->push_backBuffTags(writeData, writeLen);
    }
    return true;
}
