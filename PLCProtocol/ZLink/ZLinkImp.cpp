/*
 * Reads scattered tags through lists kept in the controller: a first frame defines the list, a
 * second reads it, and the answer is spread back over the tags. Planning starts in planLinks,
 * which lets makeLinkCmds fill a ZLinkPDU per list and hands the leftover tags to the device's
 * ordinary planning. At run time the container handlers send the frames whose updating flag is
 * set, the check functions strip the envelope, and parseLinkAnswer walks the data in the
 * container's tag order. The updating flag of frame 0 ties the cycles together: settleDefinition
 * clears it once a definition has been parsed, and a failed exchange in handleLinkContainer sets
 * it again.
 */
#include "ZLinkImp.h"

#include "AbstractCmd.h"
#include "BlockFrameDevice.h"
#include "CMDContainer.h"
#include "CmdMakeInfo.h"
#include "CommunicationDevice.h"
#include "Error.h"
#include "RuntimeUnifiedDevices.h"
#include "TagNode.h"
#include "ZLinkCmd.h"
#include "ZLinkPDU.h"

#include <algorithm>
#include <cstring>

namespace {

// Reads two bytes without a length check, so callers must have made sure that p[1] exists.
quint16 linkBigEndian16(const unsigned char *p)
{
    return quint16((p[0] << 8) | p[1]);
}

// Gives each tag its own copy of the error, since update takes a pointer to it, and passes no
// data, only the status.
void stampLinkTags(UDRuntime::CMDContainer &c, CmdOPType op, const UDRuntime::Error &error)
{
    for (int t = 0; t < c.tagsCount(); ++t) {
        if (UDRuntime::TagNode *tag = c.tagAt(t)) {
            UDRuntime::Error e = error;
            tag->update(op, &e, true, nullptr, 0);
        }
    }
}

// Bit and word entry counts of a list header of `mode` at p.
void linkHeaderCounts(int mode, const unsigned char *p, int &bits, int &words)
{
    // The counts follow the function byte and the two-byte list number, hence offset 3. Mode 0 has
    // one byte for each count, the other modes two, so p needs 5 or 7 readable bytes.
    if (mode == 0) {
        bits = p[3];
        words = p[4];
    } else {
        bits = linkBigEndian16(p + 3);
        words = linkBigEndian16(p + 5);
    }
}

} // namespace

ZLinkImp::~ZLinkImp() = default;

bool ZLinkImp::standardLinkAddressInfo(const UDRuntime::CommunicationDevice &device, const UDRuntime::TagNode *tag,
                                       LinkAddressInfo *info)
{
    // This test comes before the tag test, so a call with both pointers null still answers true.
    if (!info)
        return true;
    if (!tag)
        return false;
    AddrTypeInfo area;
    if (!device.tagPhysicalInfo(tag, CmdOP_Read, area))
        return false;
    // The offset inside the area is cut to 16 bits, and so is the doubling below, before
    // protocolStart is added.
    quint16 element = quint16(tag->effectiveAddress() - area.hmiStart);
    const int bytes = tag->byteSize();
    if (area.unitSize > 0) {
        // A bit inside a word takes one entry, the unit that holds it. Otherwise the entries are
        // whole units: 8 bytes in an area of 2-byte units give 4.
        info->count = tag->bitOffset != -1 ? 1 : bytes / area.unitSize;
        // A double word covers two protocol addresses: the element 5 past hmiStart, with
        // protocolStart 1000, becomes address 1010.
        if (area.unitSize == 4)
            element = quint16(element * 2);
    } else {
        // In a bit area byteSize counts bits, one entry each; parseLinkAnswer and ZLinkPDU::addTag
        // rely on the same reading.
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
        // This is how a definition already accepted is left out: settleDefinition has cleared its
        // flag, and the loop goes straight on to the read frame.
        if (link && !link->updating)
            continue;
        if (link) {
            // The answer carries the whole list: give the line time for it.
            int longer = delay + cmd->ackLen() / 8;
            // With a delay of 20 and an answer of 80 bytes, the read frame waits 20 + 10 = 30 and
            // the definition 60.
            if (i == 0)
                longer *= 2;
            device.setProperty("responseDelay", longer);
        }
        const bool ok = exchange(cmd);
        // Put back before the result is looked at, so a failed exchange does not leave the longer
        // delay on the device.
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
    // The definition is recognised by position, as frame 0 of its container. For later frames the
    // codes 1 to 0xFFFF bar parsing, while 0, negative codes and codes from 0x10000 up let it go
    // on.
    const bool definition = c->cmdCount() > 0 && c->cmdAt(0) == cmd;
    return definition || errorCode == 0 || errorCode >= 0x10000 || errorCode < 0;
}

void ZLinkImp::settleDefinition(UDRuntime::CMDContainer &c, bool parsed)
{
    if (c.cmdCount() == 0 || !c.cmdAt(0))
        return;
    // A container of one frame has no read frame to follow, so its definition must stay marked or
    // nothing would be sent next cycle.
    c.cmdAt(0)->setUpdating(c.cmdCount() == 1 || !parsed);
}

int ZLinkImp::makeLinkCmds(UDRuntime::BlockFrameDevice &device, QVector<UDRuntime::CMDContainer *> &out,
                           ZLinkPDU &pdu, const UDRuntime::CmdMakeInfo &info, UDRuntime::CmdMakeInfo &rest,
                           std::vector<UDRuntime::TagNode *> &restTags) const
{
    // Until the end of the function rest still points at the caller's own tags, so the early
    // return below leaves the whole request to the ordinary planning.
    rest = info;
    restTags.clear();
    if (info.negativeGroup || info.operationType != CmdOP_Read || info.tagCount < 2 || !info.tags)
        return 1;
    restTags.reserve(size_t(info.tagCount));
    std::vector<qint64> cycles;
    for (int i = 0; i < info.tagCount; ++i) {
        const UDRuntime::TagNode *tag = info.tags[i];
        // A linear search keeps the distinct cycle times in the order they first appear, which is
        // the order the groups are listed in.
        if (tag && std::find(cycles.begin(), cycles.end(), tag->cycleTime) == cycles.end())
            cycles.push_back(tag->cycleTime);
    }
    const int limit = maxLinkLists();
    int lists = 0;
    const auto emitList = [&]() {
        if (pdu.isEmpty())
            return;
        if (UDRuntime::CMDContainer *c = pdu.makeContainer(device)) {
            out.append(c);
            return;
        }
        // A list that cannot be framed is read the ordinary way.
        restTags.insert(restTags.end(), pdu.bitTags().begin(), pdu.bitTags().end());
        restTags.insert(restTags.end(), pdu.wordTags().begin(), pdu.wordTags().end());
    };
    for (const qint64 cycle : cycles) {
        for (int i = info.tagCount - 1; i >= 0; --i) {
            UDRuntime::TagNode *tag = info.tags[i];
            if (!tag || tag->cycleTime != cycle)
                continue;
            LinkAddressInfo where;
            // The size test keeps one tag from filling a list: with 256 link bytes and 2-byte
            // units, a tag of up to 64 bytes passes (2 * 64 = 128). Bit areas have unit size 0, so
            // this test never stops them, and addTag decides.
            const bool listable = linkAddressInfo(tag, &where) && where.unitSize * tag->byteSize() <= maxLinkBytes() / 2
                                  && !tag->indexed && lists < limit;
            if (!listable) {
                restTags.push_back(tag);
                continue;
            }
            if (pdu.addTag(tag, where.unitSize))
                continue;
            // The tag did not fit, so the current list is closed and the same tag is tried again
            // on an empty one with a new number.
            emitList();
            ++lists;
            pdu.reset();
            // A tag too large even for an empty list is read the ordinary way.
            if (!pdu.addTag(tag, where.unitSize) || lists >= limit)
                restTags.push_back(tag);
        }
        // Closing the list at the end of each group keeps tags of different cycle times out of one
        // container, whose cycle is the fastest of its tags.
        if (lists < limit) {
            emitList();
            ++lists;
            pdu.reset();
        }
    }
    // rest now borrows the storage of restTags, so the caller must keep that vector alive and
    // unchanged for as long as rest is used.
    rest.tags = restTags.data();
    rest.tagCount = int(restTags.size());
    return 1;
}

bool ZLinkImp::parseLinkAnswer(int mode, UDRuntime::AbstractCmd *cmd, const UDRuntime::Error *error,
                               const unsigned char *answer, int len) const
{
    UDRuntime::CMDContainer *c = cmd ? cmd->cmdContainer() : nullptr;
    const auto *link = dynamic_cast<const ZLinkCmd *>(cmd);
    if (!c || !link)
        return false;
    const CmdOPType op = cmd->operationType();
    if (!answer || len <= 0) {
        stampLinkTags(*c, op, UDRuntime::Error(1, UDRuntime::Error::RetriesUsedUp));
        return false;
    }
    if (error && !error->isOk()) {
        stampLinkTags(*c, op, *error);
        return false;
    }
    // The header is the function byte, the list number and the two counts. The envelope in front
    // of it is the 7-byte MBAP header over TCP or the station byte on a serial line, where two CRC
    // bytes also follow.
    const int header = mode == 0 ? 5 : 7;
    const int envelope = mode == 1 ? 7 : 1;
    const int trailer = mode == 1 ? 0 : 2;
    if (len < header || cmd->sendDataSize() < envelope + header + trailer)
        return false;
    // Both functions are accepted because the definition's answer carries data just as the read's
    // does. The number rejects an answer that belongs to another list.
    if ((answer[0] != 0x60 && answer[0] != 0x61) || linkBigEndian16(answer + 1) != quint16(link->sequence))
        return false;
    // ackLen counts the whole frame while len counts the PDU alone, so the envelope is added back:
    // 7 bytes over TCP, station and CRC on a serial line.
    if (len + (mode == 1 ? 7 : 3) != cmd->ackLen())
        return false;
    // The counts are the definition's, never the answer's own: a damaged
    // answer must not size the walk below.
    int bitEntries = 0;
    int wordEntries = 0;
    int sentBits = 0;
    int sentWords = 0;
    linkHeaderCounts(mode, answer, bitEntries, wordEntries);
    linkHeaderCounts(mode, cmd->sendData() + envelope, sentBits, sentWords);
    if (bitEntries != sentBits || wordEntries != sentWords)
        return false;

    const bool force = c->isForceCycle();
    UDRuntime::Error ok;
    unsigned char buffer[256];
    int t = 0;
    // Bits are counted from the start of the PDU, lowest bit of each byte first, and tags follow
    // one another without padding. With a 5-byte header, bit position 43 is bit 3 of byte 5.
    int bitPos = header * 8;
    while (bitEntries > 0) {
        UDRuntime::TagNode *tag = t < c->tagsCount() ? c->tagAt(t) : nullptr;
        if (!tag)
            return false;
        const int bits = tag->byteSize();
        // Checked before any copying: the bits must fit both the local buffer, 2048 at most, and
        // what is left of the answer.
        if (bits <= 0 || bits > 8 * int(sizeof buffer) || bitPos + bits > len * 8)
            return false;
        std::memset(buffer, 0, size_t((bits + 7) / 8));
        for (int b = 0; b < bits; ++b, ++bitPos) {
            if (answer[bitPos / 8] & (1u << (bitPos % 8)))
                buffer[b / 8] = quint8(buffer[b / 8] | (1u << (b % 8)));
        }
        tag->update(op, &ok, force, buffer, (bits + 7) / 8);
        bitEntries -= bits;
        ++t;
    }
    // Word data starts on the next full byte: after 9 bits behind a 5-byte header, bitPos is 49
    // and the words begin at byte 7. ZLinkPDU::addTag rounds the same way when it plans the
    // length.
    int pos = (bitPos + 7) / 8;
    int lastArea = -1;
    int unit = 2;
    while (wordEntries > 0) {
        UDRuntime::TagNode *tag = t < c->tagsCount() ? c->tagAt(t) : nullptr;
        if (!tag)
            return false;
        // The unit size is looked up again only when the area changes, as neighbouring tags often
        // share one.
        if (tag->area != lastArea) {
            LinkAddressInfo where;
            if (!linkAddressInfo(tag, &where) || where.unitSize <= 0)
                return false;
            unit = where.unitSize;
            lastArea = tag->area;
        }
        const int size = tag->byteSize();
        const bool bitOfWord = tag->bitOffset != -1;
        // Entries are taken off exactly as addTag counted them, so the loop ends with the last tag
        // of the definition.
        wordEntries -= bitOfWord ? 1 : size / unit;
        int advance = size;
        if (bitOfWord)
            advance = unit;
        else if (tag->dataType == TagType_String)
            advance = unit * (size / unit);
        const int copied = bitOfWord ? unit : advance;
        if (size <= 0 || copied > int(sizeof buffer) || pos + copied > len)
            return false;
        // Units arrive most significant byte first.
        for (int i = 0; i + unit <= copied; i += unit) {
            for (int b = 0; b < unit; ++b)
                buffer[i + b] = answer[pos + i + unit - 1 - b];
        }
        if (copied % unit)
            buffer[copied - 1] = answer[pos + copied - 1];
        if (bitOfWord) {
            quint32 value = 0;
            for (int b = 0; b < std::min(unit, 4); ++b)
                value |= quint32(buffer[b]) << (8 * b);
            // The unit's bytes were turned round above, so bit 0 is the least significant: answer
            // bytes 01 00 give 0x0100, and bit 8 yields 1.
            const int bit = std::min(int(tag->bitOffset), 31);
            buffer[0] = quint8((value >> bit) & 1u);
            tag->update(op, &ok, force, buffer, 1);
        } else {
            const int handed = tag->dataType == TagType_String ? std::max(size - 1, 0) : copied;
            tag->update(op, &ok, force, buffer, handed);
        }
        pos += advance;
        ++t;
    }
    return true;
}

bool ZLinkImp::isListRequest(const UDRuntime::AbstractCmd *cmd, int envelope)
{
    // The function byte sits right behind the envelope, so the frame must be longer than the
    // envelope before that byte is read.
    if (!cmd || cmd->sendDataSize() <= envelope)
        return false;
    const quint8 function = cmd->sendDataAt(envelope);
    return function == 0x60 || function == 0x61;
}

bool ZLinkImp::checkSerialLinkAnswer(const UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code)
{
    // The shortest answer is an exception: station, function, code and two CRC bytes. On this
    // return *code is left as it was.
    if (!cmd || !answer || !code || len < 5 || cmd->sendDataSize() < 2)
        return false;
    // An exception repeats the function with 0x80 added: 0xE1 with code 2, answering 0x61, gives
    // *code = -2. It returns true because the answer itself is valid; the caller tells it apart by
    // the sign.
    if (answer[1] == quint8(cmd->sendDataAt(1) + 0x80)) {
        *code = -int(answer[2]);
        return true;
    }
    // Only the answer planned: a longer one is not this list's.
    if (answer[1] != cmd->sendDataAt(1) || len != cmd->ackLen()) {
        *code = -UDRuntime::Error::DeviceLayer;
        return false;
    }
    // The regions overlap, so memmove is needed; station and CRC make up the 3 bytes dropped.
    std::memmove(answer, answer + 1, size_t(len - 3));
    *code = len - 3;
    return true;
}

bool ZLinkImp::checkTcpLinkAnswer(const UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code)
{
    if (!cmd || !answer || !code || cmd->sendDataSize() < 8)
        return false;
    const unsigned char *request = cmd->sendData();
    // Only the answer to this request: transaction as sent, protocol 0, the
    // same unit, and a length field that is what came.
    if (len < 9 || std::memcmp(answer, request, 4) != 0 || answer[6] != request[6]
        || linkBigEndian16(answer + 4) + 6 != len) {
        *code = -UDRuntime::Error::DeviceLayer;
        return false;
    }
    if (answer[7] == quint8(request[7] + 0x80)) {
        *code = -int(answer[8]);
        return true;
    }
    if (answer[7] != request[7] || len != cmd->ackLen()) {
        *code = -UDRuntime::Error::DeviceLayer;
        return false;
    }
    std::memmove(answer, answer + 7, size_t(len - 7));
    *code = len - 7;
    return true;
}

bool ZLinkImp::handleLinkContainer(UDRuntime::BlockFrameDevice &device, UDRuntime::CMDContainer &c, bool serial,
                                   const std::function<void(UDRuntime::AbstractCmd *)> &beforeExchange)
{
    // A station changed since the last poll holds none of the lists: the
    // read frame's patch marks the definition for sending, so it has to come
    // before the definition is passed over as already sent.
    if (serial && c.cmdCount() > 1 && c.cmdAt(1))
        device.changeStationNum(c.cmdAt(1), quint8(device.stationNum() & 0xFF));
    for (int i = 0; i < c.cmdCount(); ++i) {
        UDRuntime::AbstractCmd *cmd = c.cmdAt(i);
        if (!cmd)
            continue;
        const int delay = device.responseDelay();
        const auto *link = dynamic_cast<const ZLinkCmd *>(cmd);
        if (link && !link->updating)
            continue;
        // The engine's own setter: a device's substitute for 0 must not
        // replace the configured delay when it is put back. A serial line
        // needs the time to carry the list's answer; over TCP the reception
        // reads on to the answer's length by itself, so no wait is added.
        const bool longer = link && serial;
        if (longer) {
            int wait = delay + cmd->ackLen() / 8;
            if (i == 0)
                wait *= 2;
            device.UDRuntime::BlockFrameDevice::setProperty("responseDelay", wait);
        }
        // Runs only for frames that are really sent and before device.handle, so a renewed
        // transaction is the one the answer is compared with.
        if (beforeExchange)
            beforeExchange(cmd);
        const bool ok = device.handle(cmd);
        if (longer)
            device.UDRuntime::BlockFrameDevice::setProperty("responseDelay", delay);
        if (ok)
            continue;
        // Whatever failed (silence, refusals, a controller that restarted
        // and lost its lists), the next cycle defines the list anew.
        if (link && c.cmdAt(0))
            c.cmdAt(0)->setUpdating(true);
        if (serial && c.isOnceCmd())
            stampLinkTags(c, c.operationType(), UDRuntime::Error(1, UDRuntime::Error::RetriesUsedUp));
        return false;
    }
    return true;
}

bool ZLinkImp::planLinks(UDRuntime::BlockFrameDevice &device, ZLinkPDU &pdu, const UDRuntime::CmdMakeInfo &info,
                         QVector<UDRuntime::CMDContainer *> &out, bool defineOnly,
                         const std::function<bool(const UDRuntime::CmdMakeInfo &)> &ordinary) const
{
    // Containers from this index on belong to this call; earlier ones in out are the caller's and
    // are not touched by the rollback.
    const int before = out.size();
    UDRuntime::CmdMakeInfo rest;
    std::vector<UDRuntime::TagNode *> restTags;
    makeLinkCmds(device, out, pdu, info, rest, restTags);
    UDRuntime::UnifiedDevices *manager = UDRuntime::UnifiedDevices::current();
    if (defineOnly && out.size() > before && manager) {
        // The definition's answer carries the data: only it is sent, every cycle.
        UDRuntime::CMDContainer *c = out.at(before);
        if (c->cmdCount() > 1) {
            manager->releaseCmd(c->cmdAt(1));
            c->setCmdLstSize(1);
        }
    }
    if (rest.tagCount <= 0)
        return true;
    const int links = out.size();
    if (ordinary(rest))
        return true;
    // No half plan: lists the ordinary planning left in place go back too.
    if (manager) {
        // Goes backwards so that a removal does not shift the indexes still to visit. The bound is
        // the smaller of the two sizes in case the ordinary planning has shortened out.
        for (int i = std::min(links, out.size()) - 1; i >= before; --i) {
            UDRuntime::CMDContainer *c = out.at(i);
            out.remove(i);
            manager->releaseContainer(c);
        }
    }
    return false;
}
