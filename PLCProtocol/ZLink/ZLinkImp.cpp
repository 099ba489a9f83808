#include "ZLinkImp.h"

#include "AbstractCmd.h"
#include "BlockFrameDevice.h"
#include "CMDContainer.h"
#include "CommunicationDevice.h"
#include "TagNode.h"
#include "ZLinkCmd.h"

ZLinkImp::~ZLinkImp() = default;

bool ZLinkImp::standardLinkAddressInfo(const UDRuntime::CommunicationDevice &device, const UDRuntime::TagNode *tag,
                                       LinkAddressInfo *info)
{
    if (!info)
        return true;
    if (!tag)
        return false;
    AddrTypeInfo area;
    if (!device.tagPhysicalInfo(tag, CmdOP_Read, area))
        return false;
    quint16 element = quint16(tag->effectiveAddress() - area.hmiStart);
    const int bytes = tag->byteSize();
    if (area.unitSize > 0) {
        info->count = tag->bitOffset != -1 ? 1 : bytes / area.unitSize;
        if (area.unitSize == 4)
            element = quint16(element * 2);
    } else {
        info->count = bytes;
    }
    info->address = int(element) + area.protocolStart;
    info->unitSize = area.unitSize;
    return true;
}

bool ZLinkImp::handleSerialLink(UDRuntime::BlockFrameDevice &device, UDRuntime::CMDContainer &c,
                                const std::function<bool(UDRuntime::AbstractCmd *)> &exchange)
{
    for (int i = 0; i < c.cmdCount(); ++i) {
        UDRuntime::AbstractCmd *cmd = c.cmdAt(i);
        if (!cmd)
            continue;
        const int delay = device.responseDelay();
        const auto *link = dynamic_cast<const ZLinkCmd *>(cmd);
        if (link && !link->updating)
            continue;
        if (link) {
            // The answer carries the whole list: give the line time for it.
            int longer = delay + cmd->ackLen() / 8;
            if (i == 0)
                longer *= 2;
            device.setProperty("responseDelay", longer);
        }
        const bool ok = exchange(cmd);
        if (link)
            device.setProperty("responseDelay", delay);
        if (ok)
            continue;
        if (c.isOnceCmd()) {
            for (int t = 0; t < c.tagsCount(); ++t) {
                if (UDRuntime::TagNode *tag = c.tagAt(t)) {
                    UDRuntime::Error e(1, UDRuntime::Error::RetriesUsedUp);
                    tag->update(c.operationType(), &e, true, nullptr, 0);
                }
            }
        }
        return false;
    }
    return true;
}

bool ZLinkImp::linkAnswerUsable(const UDRuntime::AbstractCmd *cmd, int errorCode)
{
    const UDRuntime::CMDContainer *c = cmd ? cmd->cmdContainer() : nullptr;
    if (!c)
        return false;
    const bool definition = c->cmdCount() > 0 && c->cmdAt(0) == cmd;
    return definition || errorCode == 0 || errorCode >= 0x10000 || errorCode < 0;
}

void ZLinkImp::settleDefinition(UDRuntime::CMDContainer &c, bool parsed)
{
    if (c.cmdCount() == 0 || !c.cmdAt(0))
        return;
    c.cmdAt(0)->setUpdating(c.cmdCount() == 1 || !parsed);
}
