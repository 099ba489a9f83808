/*
 * Packs scattered tags into one numbered list and builds the requests that define it and read it
 * back. A planning run calls addTag until it refuses, has makeContainer frame the list, and resets
 * the object for the next one. buildDefineList has to run before buildReadList, because it stores
 * the header the read request is copied from. Bit tags come before word tags in the request, in
 * the container and in the answer, and ZLinkImp::parseLinkAnswer depends on that order.
 */
#include "ZLinkPDU.h"

#include "BlockFrameDevice.h"
#include "CMDContainer.h"
#include "RuntimeUnifiedDevices.h"
#include "TagNode.h"
#include "ZLinkCmd.h"
#include "ZLinkImp.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

std::atomic<quint16> &lastSequence()
{
    // One counter for the whole process, so lists of different ports and devices draw from the
    // same numbers.
    static std::atomic<quint16> value{ 0 };
    return value;
}

int headerLengthOf(int mode)
{
    switch (mode) {
    case 0:
        return 5;
    case 3:
        return 0;
    case 4:
        return 8;
    default:
        return 7;
    }
}

} // namespace

ZLinkPDU::ZLinkPDU(int headerMode, const ZLinkImp *owner)
    : m_headerMode(headerMode), m_headerLength(headerLengthOf(headerMode)), m_owner(owner)
{
    // Without an owner both limits stay 0, and addTag then refuses every tag.
    if (owner) {
        m_byteLimit = owner->maxLinkBytes();
        m_listLimit = owner->maxLinkLists();
    }
    reset();
}

ZLinkPDU::~ZLinkPDU() = default;

void ZLinkPDU::reset()
{
    m_bitTags.clear();
    m_wordTags.clear();
    m_wordBytes = 0;
    m_bitBytes = 0;
    m_entries = 0;
    m_bits = 0;
    m_sequence = nextSequence();
    // A cleared header makes buildReadList return -1 until the new list has been defined, so the
    // old list's number cannot be sent again.
    std::memset(m_readHeader, 0, sizeof m_readHeader);
}

quint16 ZLinkPDU::nextSequence()
{
    // Two ports planning at once each get their own number; 0 and 65535
    // never name a list.
    std::atomic<quint16> &last = lastSequence();
    quint16 current = last.load();
    quint16 next = 0;
    // When another thread was quicker, the exchange fails and loads its value into current, so
    // next is worked out afresh. After 65534 comes 1.
    do {
        next = current >= 65534 ? 1 : quint16(current + 1);
    } while (!last.compare_exchange_weak(current, next));
    return next;
}

void ZLinkPDU::setLastSequence(quint16 value)
{
    lastSequence().store(value);
}

bool ZLinkPDU::addTag(UDRuntime::TagNode *tag, int unitSize)
{
    if (!tag)
        return false;
    const int size = tag->byteSize();
    const bool bitOfWord = unitSize > 0 && tag->bitOffset != -1;
    // In mode 4 a tag is one item whatever its size; in the other modes it takes one entry for
    // each bit or unit.
    int entries = 1;
    if (m_headerMode != 4) {
        // Every bit of a bit array is an entry of its own in the request: a
        // bit array counted as one would let the request pass the limit.
        if (unitSize <= 0)
            entries = size;
        else if (!bitOfWord)
            entries = size / unitSize;
    }
    if (entries <= 0 || size <= 0)
        return false;
    // First limit, the request: with a 5-byte header, 2-byte entries and a limit of 256, the 126th
    // entry is refused (5 + 252 = 257).
    if (m_headerLength + (m_entries + entries) * entryBytes() > m_byteLimit)
        return false;
    if (unitSize <= 0) {
        // Bits of all tags are packed together, so the bytes come from the running total: tags of
        // 3 and 6 bits need 2 bytes. No member changes until this second limit, the answer, has
        // been checked too.
        const int bitBytes = (m_bits + size + 7) / 8;
        if (m_headerLength + m_wordBytes + bitBytes > m_byteLimit)
            return false;
        m_bits += size;
        m_bitBytes = bitBytes;
        m_entries += entries;
        m_bitTags.append(tag);
        return true;
    }
    int wordBytes = size;
    if (bitOfWord)
        wordBytes = unitSize;
    else if (tag->dataType == TagType_String)
        wordBytes = unitSize * (size / unitSize);
    // The word data must fit beside the bit bytes already planned, whichever kind of tag was added
    // first.
    if (m_headerLength + m_wordBytes + wordBytes + m_bitBytes > m_byteLimit)
        return false;
    m_wordBytes += wordBytes;
    m_entries += entries;
    m_wordTags.append(tag);
    return true;
}

int ZLinkPDU::requestLength() const
{
    return m_headerLength + m_entries * entryBytes();
}

int ZLinkPDU::buildDefineList(unsigned char *out, int room)
{
    if (!out || !m_owner || m_headerLength < 5 || m_headerMode > 2 || requestLength() > room)
        return 0;
    int n = m_headerLength;
    int bitEntries = 0;
    int wordEntries = 0;
    const auto writeTag = [&](const UDRuntime::TagNode *tag, int &counted) {
        LinkAddressInfo where;
        // The count comes from the owner here, not from addTag, so the room is checked again
        // before each tag is written.
        if (!m_owner->linkAddressInfo(tag, &where) || where.count <= 0 || n + 2 * where.count > room)
            return false;
        for (int i = 0; i < where.count; ++i) {
            const quint16 address = quint16(where.address + i);
            out[n++] = quint8(address >> 8);
            out[n++] = quint8(address);
        }
        counted += where.count;
        return true;
    };
    for (const UDRuntime::TagNode *tag : m_bitTags) {
        if (!writeTag(tag, bitEntries))
            return 0;
    }
    for (const UDRuntime::TagNode *tag : m_wordTags) {
        if (!writeTag(tag, wordEntries))
            return 0;
    }
    // The header is filled in last because its counts are known only after the tags have been
    // written behind it.
    out[0] = 0x60;
    out[1] = quint8(m_sequence >> 8);
    out[2] = quint8(m_sequence);
    if (m_headerMode == 0) {
        out[3] = quint8(bitEntries);
        out[4] = quint8(wordEntries);
    } else {
        out[3] = quint8(bitEntries >> 8);
        out[4] = quint8(bitEntries);
        out[5] = 0;
        out[6] = quint8(wordEntries);
    }
    // The read request repeats the definition's number and counts with only the function changed,
    // so parseLinkAnswer can check either answer against its own request.
    std::memcpy(m_readHeader, out, size_t(m_headerLength));
    m_readHeader[0] = 0x61;
    return n;
}

int ZLinkPDU::buildReadList(unsigned char *out, unsigned room) const
{
    if (!out || m_readHeader[0] != 0x61 || room < unsigned(m_headerLength) || room <= 6)
        return -1;
    std::memcpy(out, m_readHeader, size_t(m_headerLength));
    return m_headerLength;
}

UDRuntime::CMDContainer *ZLinkPDU::openContainer(UDRuntime::BlockFrameDevice &device) const
{
    // Null also for an empty list. A container obtained here has to go back through dropContainer
    // if it cannot be completed.
    UDRuntime::UnifiedDevices *manager = UDRuntime::UnifiedDevices::current();
    if (!manager || isEmpty())
        return nullptr;
    UDRuntime::CMDContainer *c = manager->newContainer();
    if (c)
        c->init(&device, CmdOP_Read);
    return c;
}

bool ZLinkPDU::addLinkCmd(UDRuntime::CMDContainer &c, const unsigned char *frame, int len, int ackLen,
                          bool longHeader, quint8 flags) const
{
    UDRuntime::UnifiedDevices *manager = UDRuntime::UnifiedDevices::current();
    auto *cmd = manager ? dynamic_cast<ZLinkCmd *>(manager->newCmd(ZLinkCmd::LinkCmdType)) : nullptr;
    if (!cmd)
        return false;
    cmd->setContainer(&c);
    cmd->start = 0;
    cmd->area = 0;
    cmd->unitSize = 0;
    cmd->count = quint16(m_bitTags.size() + m_wordTags.size());
    cmd->bit = -1;
    // Numbers above 32767 turn negative in this field; parseLinkAnswer casts back to quint16
    // before comparing, so 40000 is stored as -25536 and still matches.
    cmd->sequence = qint16(m_sequence);
    cmd->longHeader = longHeader;
    cmd->flags = flags;
    cmd->setSendData(frame, len);
    cmd->setAckLen(ackLen);
    // New frames start marked, otherwise the handlers would skip them and the controller would
    // never get the definition.
    cmd->setUpdating(true);
    c.addCmd(cmd);
    return true;
}

void ZLinkPDU::addListedTags(UDRuntime::CMDContainer &c) const
{
    // The fastest cycle of the list's tags; 0 (as fast as the port goes) included.
    bool first = true;
    quint64 cycle = 0;
    const auto add = [&](UDRuntime::TagNode *tag) {
        c.addTag(tag);
        // A negative cycle time counts as 0; cast directly to unsigned it would become huge and
        // lose every comparison.
        const quint64 own = quint64(std::max<qint64>(tag->cycleTime, 0));
        cycle = first ? own : std::min(cycle, own);
        first = false;
    };
    for (UDRuntime::TagNode *tag : m_bitTags)
        add(tag);
    for (UDRuntime::TagNode *tag : m_wordTags)
        add(tag);
    if (!first)
        c.setCycleTime(cycle);
}

void ZLinkPDU::dropContainer(UDRuntime::CMDContainer *c)
{
    UDRuntime::UnifiedDevices *manager = UDRuntime::UnifiedDevices::current();
    if (manager && c)
        manager->releaseContainer(c);
}
