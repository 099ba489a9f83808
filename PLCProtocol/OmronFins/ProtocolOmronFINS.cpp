/*
 * Reads and writes controller memory over a serial line by wrapping binary FINS commands in text
 * frames with a checksum. Planning packs scattered word tags of a read into multiple-item frames
 * and hands everything else to the base class. For these frames checkAnswer turns the text into
 * words at the start of the answer buffer, and cmdResult deals them out to the tags, so it relies
 * on that conversion having run. Each container keeps its tags and their item indexes as parallel
 * lists. Another thread can leave one tag in an atomic slot, to join a frame after a good answer.
 */
#include "ProtocolOmronFINS.h"

#include "AbstractCmd.h"
#include "CMDContainer.h"
#include "PhysicalDevice.h"
#include "RuntimeUnifiedDevices.h"
#include "TagNode.h"

#include <algorithm>
#include <climits>
#include <cstring>

using UDRuntime::AbstractCmd;
using namespace FinsCodec;

namespace {

enum : int { Malformed = -17, EmptyReadsAllowed = 5 };

// "@", unit, "FA", response wait, then the header.
const int kHeaderAt = 6;
// 6 + 2 x 10 = 26: each header byte takes two characters.
const int kCommandAt = kHeaderAt + 2 * HeaderSize;

unsigned char *putUnit(unsigned char *p, unsigned station)
{
    *p++ = quint8('0' + station / 10 % 10);
    *p++ = quint8('0' + station % 10);
    return p;
}

} // namespace

ProtocolOmronFINS::ProtocolOmronFINS(int id)
    : ProtocolOmronFinsBase(id)
{
    std::memset(m_frame, 0, sizeof m_frame);
}

int ProtocolOmronFINS::deviceType() const
{
    return 1;
}

int ProtocolOmronFINS::protocolId() const
{
    return 17;
}

void ProtocolOmronFINS::changeStationNum(AbstractCmd *cmd, unsigned char station)
{
    // The shortest frame accepted has the 26 characters before the command and the four of the
    // trailer (FCS, "*", CR).
    if (!cmd || cmd->sendDataSize() < kCommandAt + 4)
        return;
    unsigned char *frame = cmd->sendData();
    unsigned char unit[2];
    putUnit(unit, station);
    if (frame[1] == unit[0] && frame[2] == unit[1])
        return;
    frame[1] = unit[0];
    frame[2] = unit[1];
    const int fcsAt = cmd->sendDataSize() - 4;
    // The FCS covers everything from "@" up to itself, unit digits included, so it must follow
    // their change.
    putHex(frame + fcsAt, fcs(frame, fcsAt), 2);
    if (UDRuntime::UnifiedDevices *manager = UDRuntime::UnifiedDevices::current())
        manager->sleep(10);
}

bool ProtocolOmronFINS::packCmd(AbstractCmd *cmd, const void *writeData, int writeLen, bool)
{
    if (!cmd)
        return false;
    const Block b = buildBody(cmd, writeData, writeLen);
    if (b.length <= 0)
        return false;
    unsigned char *p = m_frame;
    *p++ = '@';
    p = putUnit(p, unsigned(m_stationNum) & 0xFF);
    *p++ = 'F';
    *p++ = 'A';
    *p++ = '0';
    unsigned char header[HeaderSize];
    putHeader(header, 0x00, 0x00, 0xFC, 0x00);
    for (int i = 0; i < HeaderSize; ++i)
        p = putHex(p, header[i], 2);
    for (int i = 0; i < b.length; ++i)
        p = putHex(p, m_body[i], 2);
    const int fcsAt = int(p - m_frame);
    p = putHex(p, fcs(m_frame, fcsAt), 2);
    *p++ = '*';
    *p++ = '\r';
    // Two characters per data byte: 10 words are 20 bytes, so 39 + 40 = 79 characters. A command
    // whose answer would outgrow the receive buffer is refused.
    const int answer = AnswerFrame + 2 * b.answerData;
    if (answer > AnswerBufferSize)
        return false;
    cmd->setSendData(m_frame, int(p - m_frame));
    cmd->setAckLen(answer);
    return true;
}

int ProtocolOmronFINS::recvAnswer(AbstractCmd *cmd, unsigned char *buffer, int bufferSize)
{
    UDRuntime::PhysicalDevice *line = physicalDevice();
    if (!line || !buffer || bufferSize <= 0)
        return -1;
    const int want = std::min(cmd && cmd->ackLen() > 0 ? cmd->ackLen() : bufferSize, bufferSize);
    int n = 0;
    int empty = 0;
    while (n < want) {
        const int got = line->read(buffer + n, want - n);
        if (got < 0)
            return n > 0 ? n : got;
        if (got == 0) {
            // Empty reads add up over the whole answer; data in between does not reset the count.
            if (++empty >= EmptyReadsAllowed)
                break;
            continue;
        }
        n += got;
        // An answer that ends early (an error answer carries no data) is whole at CR.
        if (buffer[n - 1] == '\r' && n >= AnswerFrame)
            break;
    }
    return n;
}

// A tag can join a multiple-item read when it is not indexed, its area is in one of the two ranges
// and it needs no more items than one frame holds. The last check lets makeCmd place every
// candidate in an empty frame.
bool ProtocolOmronFINS::multiCandidate(const UDRuntime::TagNode *tag)
{
    if (!tag || tag->indexed || !((tag->area >= 32 && tag->area <= 38) || (tag->area >= 41 && tag->area <= 47)))
        return false;
    return itemsOf(tag) <= MaxItems;
}

int ProtocolOmronFINS::itemsOf(const UDRuntime::TagNode *tag)
{
    if (tag->dataType == TagType_Bit)
        return 1;
    // One item is one word: a 4-byte value takes two, and a single byte still takes one.
    return std::max(1, tag->byteSize() / 2);
}

bool ProtocolOmronFINS::isMultiRead(const AbstractCmd *cmd)
{
    return cmd && cmd->sendDataSize() > kCommandAt + 4 && std::memcmp(cmd->sendData() + kCommandAt, "0104", 4) == 0;
}

bool ProtocolOmronFINS::packMulti(AbstractCmd *cmd, const QList<UDRuntime::TagNode *> &items)
{
    unsigned char *p = m_frame;
    *p++ = '@';
    p = putUnit(p, unsigned(m_stationNum) & 0xFF);
    *p++ = 'F';
    *p++ = 'A';
    *p++ = '0';
    unsigned char header[HeaderSize];
    putHeader(header, 0x00, 0x00, 0xFC, 0x00);
    for (int i = 0; i < HeaderSize; ++i)
        p = putHex(p, header[i], 2);
    p = putHex(p, 0x0104, 4);
    int count = 0;
    for (const UDRuntime::TagNode *tag : items) {
        const Area *a = area(tag->area);
        const int n = itemsOf(tag);
        if (!a || count + n > MaxItems)
            return false;
        for (int i = 0; i < n; ++i) {
            p = putHex(p, unsigned(a->code), 2);
            // Word x 256 + bit, with the bit left 0: word 100 adds 25600, so with a start of 0 the
            // six digits are 006400.
            p = putHex(p, a->protocolStart + quint32(tag->effectiveAddress() + i) * 256u, 6);
        }
        count += n;
    }
    const int fcsAt = int(p - m_frame);
    p = putHex(p, fcs(m_frame, fcsAt), 2);
    *p++ = '*';
    *p++ = '\r';
    cmd->setSendData(m_frame, int(p - m_frame));
    // Each item is answered with two characters of area code and four of data: three items make 39
    // + 18 = 57.
    cmd->setAckLen(AnswerFrame + 6 * count);
    return count > 0;
}

// Builds one container with one command for a planned frame. `tags` pairs each tag with the index
// of its first item, while `items` holds only the tags that own items. makeCmd never leaves
// `items` empty when `tags` is not, and first() below depends on that.
bool ProtocolOmronFINS::emitMulti(const std::vector<std::pair<UDRuntime::TagNode *, int>> &tags,
                                  const QList<UDRuntime::TagNode *> &items, QVector<UDRuntime::CMDContainer *> &out)
{
    UDRuntime::UnifiedDevices *manager = UDRuntime::UnifiedDevices::current();
    if (!manager || tags.empty())
        return false;
    UDRuntime::CMDContainer *c = manager->newContainer();
    AbstractCmd *cmd = c ? manager->newCmd(0) : nullptr;
    if (!cmd) {
        if (c)
            manager->releaseContainer(c);
        return false;
    }
    c->init(this, CmdOP_Read);
    c->setPriority(1);
    c->buffClear();
    c->area = quint32(items.first()->area);
    c->start = quint32(items.first()->effectiveAddress());
    c->unitSize = 2;
    c->count = 2;
    cmd->area = c->area;
    cmd->start = c->start;
    cmd->unitSize = 2;
    cmd->count = 2;
    cmd->setContainer(c);
    c->addCmd(cmd);
    c->itemTags = items;
    quint64 cycle = ULLONG_MAX;
    for (const auto &entry : tags) {
        c->addTag(entry.first);
        // Added in step with addTag, because cmdResult finds the index by the tag's position.
        c->addBuff(quint8(entry.second));
        // The container takes the shortest cycle of its tags. The mask makes a cycle of -1 count
        // as 4294967295, so it does not win over a smaller one.
        cycle = std::min<quint64>(cycle, quint64(entry.first->cycleTime) & 0xFFFFFFFFu);
    }
    c->setCycleTime(cycle);
    if (!packMulti(cmd, items)) {
        manager->releaseContainer(c);
        return false;
    }
    out.append(c);
    return true;
}

bool ProtocolOmronFINS::makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out,
                                bool flag)
{
    // An append request yields no container and returns false. The slot holds one tag, so a newer
    // request replaces one still waiting.
    if (int(info.operationType) == AppendRequest) {
        // Served by the polling thread with the next multiple-item answer.
        if (info.tags && info.tagCount > 0 && info.tags[0])
            m_pendingAppend.exchange(info.tags[0]);
        return false;
    }
    if (info.operationType != CmdOP_Read || info.tagCount < 2 || !info.tags)
        return ProtocolOmronFinsBase::makeCmd(info, out, flag);
    std::vector<UDRuntime::TagNode *> others;
    std::vector<std::pair<UDRuntime::TagNode *, int>> frameTags;
    QList<UDRuntime::TagNode *> items;
    int count = 0;
    int lastIndex = 0;
    const UDRuntime::TagNode *previous = nullptr;
    bool planned = true;
    for (int i = 0; i < info.tagCount; ++i) {
        UDRuntime::TagNode *tag = info.tags[i];
        if (!multiCandidate(tag)) {
            if (tag)
                others.push_back(tag);
            continue;
        }
        // Compares only with the last tag that got its own items, so bits of one word must follow
        // each other to share one: bits 3 and 7 of word 100 then get the same index.
        if (previous && tag->dataType == TagType_Bit && tag->area == previous->area
            && tag->effectiveAddress() == previous->effectiveAddress()) {
            frameTags.emplace_back(tag, lastIndex);
            continue;
        }
        const int need = itemsOf(tag);
        // With 29 items planned, a two-word tag would make 31, so the frame is emitted and the tag
        // starts the next one at index 0.
        if (count + need > MaxItems) {
            planned = emitMulti(frameTags, items, out) && planned;
            frameTags.clear();
            items.clear();
            count = 0;
        }
        frameTags.emplace_back(tag, count);
        items.append(tag);
        lastIndex = count;
        count += need;
        previous = tag;
    }
    if (!frameTags.empty())
        planned = emitMulti(frameTags, items, out) && planned;
    if (!others.empty()) {
        UDRuntime::CmdMakeInfo rest = info;
        rest.tags = others.data();
        rest.tagCount = int(others.size());
        // The call stands left of && so that an earlier failure does not keep these tags from
        // being planned.
        planned = ProtocolOmronFinsBase::makeCmd(rest, out, flag) && planned;
    }
    return planned;
}

void ProtocolOmronFINS::cmdResult(AbstractCmd *cmd, UDRuntime::Error *error, unsigned char *answer, int answerLen)
{
    UDRuntime::CMDContainer *c = cmd ? cmd->cmdContainer() : nullptr;
    if (!c || !isMultiRead(cmd)) {
        ProtocolOmronFinsBase::cmdResult(cmd, error, answer, answerLen);
        return;
    }
    UDRuntime::Error result = error ? *error : UDRuntime::Error(1, UDRuntime::Error::RetriesUsedUp);
    if (!result.isOk() || !answer) {
        stampTags(*c, c->operationType(), answer ? result : UDRuntime::Error(1, UDRuntime::Error::RetriesUsedUp));
        return;
    }
    unsigned char value[2 * MaxItems];
    for (int i = 0; i < c->tagsCount() && i < c->buffSize(); ++i) {
        UDRuntime::TagNode *tag = c->tagAt(i);
        if (!tag)
            continue;
        // Two bytes per item, low byte first: bit 13 of item 4 is in byte 8 + 1 = 9, at bit 5.
        const int at = 2 * c->buffDataAt(i);
        if (tag->dataType == TagType_Bit) {
            const int bit = std::max(tag->bitOffset, 0);
            const int byte = at + bit / 8;
            value[0] = byte < answerLen ? quint8((answer[byte] >> (bit % 8)) & 1) : 0;
            tag->update(c->operationType(), &result, false, value, 1);
            continue;
        }
        const int size = std::min<int>(tag->byteSize(), sizeof value);
        if (at + size > answerLen) {
            UDRuntime::Error missing(1, UDRuntime::Error::RetriesUsedUp);
            tag->update(c->operationType(), &missing, false, nullptr, 0);
            continue;
        }
        swapResultData(tag, answer + at, value, size);
        tag->update(c->operationType(), &result, false, value, size);
    }
    // Comes after the loop because it may add a tag and rebuild the frame, and the answer at hand
    // holds no word for that tag.
    serveAppend(cmd, *c);
}

void ProtocolOmronFINS::serveAppend(AbstractCmd *cmd, UDRuntime::CMDContainer &c)
{
    UDRuntime::TagNode *pending = m_pendingAppend.exchange(nullptr);
    if (!pending || c.appendedTag == pending)
        return;
    for (int i = 0; i < c.tagsCount(); ++i) {
        if (c.tagAt(i) == pending) {
            c.appendedTag = pending;
            return;
        }
    }
    int count = 0;
    // Counted from itemTags, not the tag list, because bits sharing a word add no item. The sum is
    // also the index of the appended tag's first item.
    for (const UDRuntime::TagNode *tag : qAsConst(c.itemTags))
        count += itemsOf(tag);
    if (!multiCandidate(pending) || count + itemsOf(pending) > MaxItems) {
        // Not for this frame: left for the next one.
        UDRuntime::TagNode *none = nullptr;
        // Goes back only if the slot is still empty, so a newer request wins over this one.
        m_pendingAppend.compare_exchange_strong(none, pending);
        return;
    }
    c.itemTags.append(pending);
    if (!packMulti(cmd, c.itemTags)) {
        // The item list and the frame must agree, so the tag is taken out and the old frame is
        // built again.
        c.itemTags.removeLast();
        packMulti(cmd, c.itemTags);
        return;
    }
    c.addTag(pending);
    c.addBuff(quint8(count));
    c.appendedTag = pending;
}

// `code` receives the count of data bytes stored at the start of `answer`, 0 for a write, or a
// negative code. An early `return true` that sets no other code reports Malformed.
bool ProtocolOmronFINS::checkAnswer(AbstractCmd *cmd, unsigned char *answer, int len, int *code)
{
    if (!cmd || !answer || !code)
        return false;
    // Damaged or foreign answers are retried; an unknown end code is not.
    *code = Malformed;
    const unsigned char *request = cmd->sendData();
    if (len < AnswerFrame || cmd->sendDataSize() < kCommandAt + 4 || answer[0] != '@' || answer[len - 2] != '*'
        || answer[len - 1] != '\r')
        return true;
    unsigned sum = 0;
    if (!hexValue(answer + len - 4, 2, &sum) || sum != fcs(answer, len - 4))
        return true;
    // The addressed unit's answer to this very command.
    if (answer[1] != request[1] || answer[2] != request[2] || answer[3] != 'F' || answer[4] != 'A'
        || std::memcmp(answer + 27, request + kCommandAt, 4) != 0)
        return true;
    // The command echo sits one character later than in the request, at 27; the end code follows
    // at 31 and the data at 35.
    unsigned end = 0;
    if (!hexValue(answer + 31, 4, &end))
        return true;
    int result = 0;
    if (!checkEndCode(quint16(end), &result)) {
        *code = result;
        return false;
    }
    if (result < 0) {
        *code = result;
        return true;
    }
    if (isMultiRead(cmd)) {
        // An area code and one word an item, exactly the items asked for.
        const int data = len - AnswerFrame;
        if (len != cmd->ackLen() || data % 6 != 0)
            return true;
        for (int i = 0; i < data / 6; ++i) {
            unsigned v = 0;
            // Skips the two characters of area code; "12AB" is stored as AB, 12. Working in place
            // succeeds because bytes 2i and 2i + 1 lie before the text still to be read. Six
            // characters become two bytes, hence data / 3.
            if (!hexValue(answer + 35 + 6 * i + 2, 4, &v))
                return true;
            answer[2 * i] = quint8(v);
            answer[2 * i + 1] = quint8(v >> 8);
        }
        *code = data / 3;
        return true;
    }
    if (cmd->operationType() == CmdOP_Write || std::memcmp(request + kCommandAt, "0101", 4) != 0) {
        *code = 0;
        return true;
    }
    // The data end at the four-character trailer. A negative result leaves Malformed in place.
    const int stored = storeData(cmd, answer, 35, len - 4, cmd->ackLen() - AnswerFrame, 2);
    if (stored < 0)
        return true;
    *code = stored;
    return true;
}
