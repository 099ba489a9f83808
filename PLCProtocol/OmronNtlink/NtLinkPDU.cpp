/*
 * Collects one-word tags and turns them into a container of two frames: the first defines the list
 * in the controller, the second reads it. The order of the tags is the link between them, since
 * the answer holds bare words without addresses. Addresses, tags and the expected answer length
 * must therefore come from the same list.
 */
#include "NtLinkPDU.h"

#include "CMDContainer.h"
#include "ProtocolOmronNtlink.h"
#include "RuntimeUnifiedDevices.h"
#include "TagNode.h"
#include "ZLinkCmd.h"

#include <algorithm>

namespace {

// A request's 16-bit sum of every byte before it, high byte first.
int appendSum(unsigned char *frame, int len)
{
    unsigned sum = 0;
    for (int i = 0; i < len; ++i)
        sum += frame[i];
    frame[len] = quint8(sum >> 8);
    frame[len + 1] = quint8(sum);
    return len + 2;
}

ZLinkCmd *newLinkCmd(UDRuntime::UnifiedDevices &manager, UDRuntime::CMDContainer *c, int entries)
{
    auto *cmd = dynamic_cast<ZLinkCmd *>(manager.newCmd(ZLinkCmd::LinkCmdType));
    if (!cmd)
        return nullptr;
    cmd->setContainer(c);
    cmd->start = 0;
    cmd->area = 0;
    cmd->unitSize = 0;
    cmd->count = quint16(entries);
    cmd->bit = -1;
    cmd->sequence = 0;
    cmd->setUpdating(true);
    return cmd;
}

} // namespace

NtLinkPDU::NtLinkPDU(const ProtocolOmronNtlink *owner) : ZLinkPDU(3, owner), m_device(owner)
{
}

bool NtLinkPDU::addWordTag(UDRuntime::TagNode *tag, int bytes)
{
    // A tag smaller than two bytes, such as a bit, still takes a whole word of the list.
    const int words = std::max(bytes / 2, 1);
    if (!tag || m_words + words > MaxWords)
        return false;
    m_wordTags.append(tag);
    m_words += words;
    m_entries += 1;
    m_wordBytes += 2;
    return true;
}

UDRuntime::CMDContainer *NtLinkPDU::makeContainer(UDRuntime::BlockFrameDevice &device)
{
    UDRuntime::UnifiedDevices *manager = UDRuntime::UnifiedDevices::current();
    if (!manager || isEmpty() || !m_device)
        return nullptr;
    UDRuntime::CMDContainer *c = manager->newContainer();
    if (!c)
        return nullptr;
    c->init(&device, CmdOP_Read);
    const int entries = m_wordTags.size();
    ZLinkCmd *define = newLinkCmd(*manager, c, entries);
    ZLinkCmd *read = define ? newLinkCmd(*manager, c, entries) : nullptr;
    // Both frames are needed, so when the second cannot be had the first goes back, followed by
    // the container.
    if (!read) {
        if (define)
            manager->releaseCmd(define);
        manager->releaseContainer(c);
        return nullptr;
    }
    unsigned char frame[3 + 3 * MaxWords + 2];
    int n = 0;
    frame[n++] = 0xC0;
    // The length field counts what follows it: three bytes an address and two for the sum, so 10
    // entries give 32.
    const int field = 3 * entries + 2;
    frame[n++] = quint8(field >> 8);
    frame[n++] = quint8(field);
    quint64 cycle = 0;
    for (UDRuntime::TagNode *tag : m_wordTags) {
        LinkAddressInfo where;
        m_device->linkAddressInfo(tag, &where);
        frame[n++] = quint8(where.address >> 16);
        frame[n++] = quint8(where.address >> 8);
        frame[n++] = quint8(where.address);
        const quint64 tagCycle = quint64(std::max<qint64>(tag->cycleTime, 0));
        cycle = cycle == 0 ? tagCycle : std::min(cycle, tagCycle);
    }
    n = appendSum(frame, n);
    define->setSendData(frame, n);
    define->setAckLen(5);

    // This frame never changes, so its sum is written out: 0xC1 + 0x00 + 0x02 + 0x00 is 0x00C3.
    const unsigned char readList[] = { 0xC1, 0x00, 0x02, 0x00, 0xC3 };
    read->setSendData(readList, int(sizeof readList));
    read->setAckLen(ProtocolOmronNtlink::AnswerOverhead + 2 * entries);

    // The definition must come first: the device takes frame 1 as the read-list and marks frame 0
    // when the list has to be sent again.
    c->addCmd(define);
    c->addCmd(read);
    // Tags go in with the order of their addresses, because word i of the answer is given to tag
    // i.
    for (UDRuntime::TagNode *tag : m_wordTags)
        c->addTag(tag);
    if (cycle > 0)
        c->setCycleTime(cycle);
    return c;
}
