/*
 * Plans tags into blocks and frames, runs the frames over the physical device and hands the
 * outcome back to the tags. makeCmd gathers tags into containers through addTag2Container, and
 * splitCmd cuts a finished container into frames filled by packCmd. handleCmd later sends these
 * frames in order through handle, which retries, has the answer checked and passes the outcome to
 * cmdResult. A read of several frames is assembled in the container's buffer and scattered with
 * its last frame, so the frame order matters. The scratch buffer, the assembled length and the
 * failure flag are device members shared by these steps.
 */
#include "BlockFrameDevice.h"

#include "AbstractCmd.h"
#include "AbstractConnection.h"
#include "CMDContainer.h"
#include "PhysicalDevice.h"
#include "RuntimeUnifiedDevices.h"
#include "TagNode.h"

#include <QMutexLocker>
#include <QThread>

#include <algorithm>
#include <climits>
#include <cstring>

namespace UDRuntime {

namespace {

// Numeric properties mirrored into members; the others are only declared.
struct NumericProperty
{
    const char *name;
    int initial;
};

int negated(int code)
{
    // INT_MIN has no positive counterpart in an int, so negating it would overflow; it becomes
    // INT_MAX instead.
    return code == INT_MIN ? INT_MAX : -code;
}

int ceilDiv(qint64 a, qint64 b)
{
    // Rounds up for a >= 0 and b > 0: ceilDiv(17, 8) is 24 / 8 = 3, while ceilDiv(16, 8) stays 2.
    return int((a + b - 1) / b);
}

// Bytes of a block of n elements of unit u (a bit block is counted in whole words).
qint64 blockBytes(int u, qint64 n)
{
    return u > 0 ? qint64(u) * n : (n + 15) / 8;
}

bool isBitArray(const TagNode *tag)
{
    return tag->dataType == TagType_Bit && tag->arrayCount > 1;
}

int tagBytes(const TagNode *tag)
{
    return std::max(tag->byteSize(), 0);
}

// Elements a tag takes in a block of unit u (bits in a bit area).
int tagUnits(const TagNode *tag, int u)
{
    const int bytes = tagBytes(tag);
    // In a bit area the tag's byte size is taken as its number of bits, one byte standing for one
    // bit.
    if (u <= 0)
        return bytes;
    // A bit array is packed to bytes before it is rounded to elements: 20 bits in a unit of 2 make
    // 3 bytes and so 2 elements. Another tag of 5 bytes would take 3 elements.
    return isBitArray(tag) ? ceilDiv(ceilDiv(bytes, 8), u) : ceilDiv(bytes, u);
}

// Bytes of a tag's write data as they sit in a block of unit u.
int tagBlockBytes(const TagNode *tag, int u)
{
    const int bytes = tagBytes(tag);
    return (u <= 0 || isBitArray(tag)) ? ceilDiv(bytes, 8) : bytes;
}

// Shortens a write frame of `chunk` bytes from byte `at` of the block so it
// ends between two values of its tags: each frame is reordered into the tags'
// byte order on its own, so a value cut in two would go out half unordered.
// A frame too small for a whole value ends between its 4-byte groups (the
// widest reordering), and one too small for that keeps its length.
qint64 wholeValuesCut(const CMDContainer &c, qint64 at, qint64 chunk)
{
    const int u = c.unitSize;
    qint64 end = at + chunk;
    // Moving the end for one tag may cut a value of another, so the tags are gone through again
    // until nothing moves. The loop ends because each move makes end smaller while keeping it
    // above at.
    bool moved = true;
    while (moved) {
        moved = false;
        for (int i = 0; i < c.tagsCount(); ++i) {
            const TagNode *tag = c.tagAt(i);
            const int size = tag ? UD::Address::dataTypeSize(tag->dataType) : 0;
            // Frames hold whole elements, so a value no wider than one element cannot be cut by a
            // frame's end.
            if (!tag || tag->dataType == TagType_Bit || size <= u || size % u != 0)
                continue;
            // Byte range of the tag within the block. With unit 2, block start 100 and three
            // 4-byte values at 101, it runs from 2 to 14; a frame from 0 to 8 has (8 - 2) % 4 = 2
            // bytes too many and is shortened to 6.
            const qint64 first = (qint64(tag->effectiveAddress()) - qint64(c.start)) * u;
            const qint64 last = first + qint64(size) * std::max(tag->count, 1);
            if (end <= first || end >= last || (end - first) % size == 0)
                continue;
            qint64 cut = end - (end - first) % size;
            // An 8-byte value from byte 0 in a frame of 6 bytes would leave nothing to send, so
            // the end falls back to the 4-byte group and the frame carries 4.
            if (cut <= at && size > 4 && 4 % u == 0)
                cut = end - (end - first) % 4;
            if (cut <= at || cut == end)
                continue;
            end = cut;
            moved = true;
        }
    }
    return end - at;
}

quint16 clampCount(qint64 n)
{
    // Counts are held in 16 bits; clamping keeps a larger number from wrapping round to a small
    // one.
    return quint16(std::min<qint64>(std::max<qint64>(n, 0), 0xFFFF));
}

void pause(int ms)
{
    if (ms <= 0)
        return;
    if (UnifiedDevices *manager = UnifiedDevices::current())
        manager->sleep(ms);
    else
        QThread::msleep(ulong(ms));
}

void logEngine(const QString &text)
{
    UD::UnifiedDevices::ud()->log(UD::LogWarning, text);
}

} // namespace

// State of one exchange of one frame.
struct BlockFrameDevice::Exchange
{
    unsigned char buffer[AnswerBufferSize];
    // Bytes received. Zero or less means no answer: handle retries on zero and gives up on a
    // negative length.
    int len = 0;
};

// These names also stand in the table of mirrorOf, which is how a later setProperty reaches the
// matching member. A new entry that the engine should read needs a line in both tables.
static const NumericProperty kNumericProperties[] = {
    { "interval", 5 },
    { "readCount", 140 },
    { "writeCount", 140 },
    { "timeout", 100 },
    { "commDelay", 0 },
    { "responseDelay", 0 },
    { "resendCounts", 3 },
    { "CpuNo.", 1 },
};

BlockFrameDevice::BlockFrameDevice(int id)
    : CommunicationDevice(id)
{
    addProperty("stationNum", 0);
    for (const NumericProperty &p : kNumericProperties)
        addProperty(p.name, p.initial);
    addProperty("IP_Address", QStringLiteral("127.0.0.1"));
    addProperty("Port", 0);
    addProperty("MultiscreenFlag", 0);
    addProperty("Remote_IP", QStringLiteral("127.0.0.1"));
    addProperty("Remote_Port", 0);
    std::memset(m_answerCopy, 0, sizeof m_answerCopy);
    // Reserved once, since m_scratch is resized again and again while tags are merged and
    // scattered.
    m_scratch.reserve(AnswerBufferSize);
}

BlockFrameDevice::~BlockFrameDevice() = default;

quint16 *BlockFrameDevice::mirrorOf(const char *name)
{
    struct Mirror { const char *name; quint16 BlockFrameDevice::*member; };
    static const Mirror mirrors[] = {
        { "interval", &BlockFrameDevice::m_interval },
        { "readCount", &BlockFrameDevice::m_readCount },
        { "writeCount", &BlockFrameDevice::m_writeCount },
        { "timeout", &BlockFrameDevice::m_timeout },
        { "commDelay", &BlockFrameDevice::m_commDelay },
        { "responseDelay", &BlockFrameDevice::m_responseDelay },
        { "resendCounts", &BlockFrameDevice::m_resendCounts },
        { "CpuNo.", &BlockFrameDevice::m_cpuNo },
    };
    for (const Mirror &m : mirrors) {
        if (qstrcmp(name, m.name) == 0)
            return &(this->*m.member);
    }
    // No mirror: setProperty then leaves the value with the base class alone.
    return nullptr;
}

bool BlockFrameDevice::setProperty(const char *name, const QVariant &value)
{
    // The base class decides first; if it refuses the value, the mirrored members keep their old
    // one and the two cannot drift apart.
    if (!CommunicationDevice::setProperty(name, value))
        return false;
    if (qstrcmp(name, "stationNum") == 0)
        m_stationNum = qint16(value.toInt());
    else if (quint16 *member = mirrorOf(name))
        *member = quint16(value.toInt());
    return true;
}

int BlockFrameDevice::protocolId() const
{
    // Matches no protocol number, so the test for 28 in makeCmd fails here and bit tags may share
    // a container.
    return -1;
}

// ---------------------------------------------------------------- planning

bool BlockFrameDevice::makeCmd(const CmdMakeInfo &info, QVector<CMDContainer *> &out, bool flag)
{
    // An empty request is a success that adds nothing to out. A missing manager or a read count
    // below 1 fails before a container is taken.
    if (!info.tags || info.tagCount <= 0)
        return true;
    UnifiedDevices *manager = UnifiedDevices::current();
    if (!manager)
        return false;
    if (m_readCount < 1) {
        logEngine(QStringLiteral("device %1: readCount must be at least 1, nothing planned").arg(m_deviceId));
        return false;
    }

    const int firstOwn = out.size();
    CMDContainer *open = nullptr;
    // Gives back only what this call planned: the caller's earlier containers stay.
    auto fail = [&]() {
        for (int i = out.size() - 1; i >= firstOwn; --i) {
            CMDContainer *c = out[i];
            manager->releaseContainer(c);
        }
        out.resize(firstOwn);
        // The open container is not in out yet, so the loop above has not given it back.
        if (open)
            manager->releaseContainer(open);
        return false;
    };
    auto close = [&](CMDContainer *c) {
        // Appended before it is split: if splitCmd fails, fail() finds the container in out and
        // releases it with the others.
        out.append(c);
        return splitCmd(info, c, flag);
    };

    for (int i = 0; i < info.tagCount; ++i) {
        const TagNode *tag = info.tags[i];
        if (!tag)
            continue;
        // These tags get a container of their own. The open one is left as it is, so tags after
        // this one can still join those before it.
        if (tag->indexed || (protocolId() == 28 && tag->dataType == TagType_Bit)) {
            CMDContainer *single = manager->newContainer();
            if (!single)
                return fail();
            addTag2Container(tag, info, single);
            if (!close(single))
                return fail();
            continue;
        }
        if (!open && !(open = manager->newContainer()))
            return fail();
        // A false return leaves the open container unchanged, so it can be closed as it stands.
        // Just this one container is tried, so the order of the tags decides how well they are
        // grouped.
        if (addTag2Container(tag, info, open))
            continue;
        CMDContainer *full = open;
        // Cleared before close(), which puts the container into out; otherwise fail() would
        // release it a second time.
        open = nullptr;
        if (!close(full))
            return fail();
        if (!(open = manager->newContainer()))
            return fail();
        // The result needs no check: an empty container accepts any tag that is not null.
        addTag2Container(tag, info, open);
    }
    if (open) {
        CMDContainer *last = open;
        open = nullptr;
        if (!close(last))
            return fail();
    }
    return true;
}

bool BlockFrameDevice::makeCmdCapped(const CmdMakeInfo &info, QVector<CMDContainer *> &out, bool flag, int cap)
{
    // The limits are lowered for the length of the planning and put back on success and failure
    // alike. A cap of 0 makes the planning fail, because the read count is then below 1.
    const quint16 readCount = m_readCount;
    const quint16 writeCount = m_writeCount;
    m_readCount = quint16(std::min<int>(m_readCount, cap));
    m_writeCount = quint16(std::min<int>(m_writeCount, cap));
    // The qualified call runs this class's own planning, so an override of makeCmd can use this
    // method without being called again by it.
    const bool planned = BlockFrameDevice::makeCmd(info, out, flag);
    m_readCount = readCount;
    m_writeCount = writeCount;
    return planned;
}

bool BlockFrameDevice::addTag2Container(const TagNode *tag, const CmdMakeInfo &info, CMDContainer *c)
{
    if (!tag || !c)
        return false;
    const CmdOPType op = info.operationType;
    const bool read = isReadOperation(op);
    // With several tags the write data is merged in the container's tag buffer; a write of one tag
    // takes its bytes from the request.
    const bool multiWrite = !read && info.tagCount != 1;
    TagNode *node = const_cast<TagNode *>(tag);

    // The first tag sets the area, unit, cycle time and first span of the block. Later tags are
    // measured against these and can widen the span but not change the area or unit.
    if (c->tagsCount() == 0) {
        int count = tagBytes(tag);
        int bit = tag->bitOffset;
        if (!read) {
            bit = info.writeBit;
            if (info.writeBit >= 0)
                count = info.writeCount;
        }
        const int u = tagPhysicalDataType(tag, op);
        // An element area counts by the size of the tag, which replaces the count of the request;
        // that one is kept in a bit area alone.
        if (u > 0)
            count = tagUnits(tag, u);
        c->start = quint32(tag->effectiveAddress());
        c->area = quint32(tag->area);
        c->unitSize = quint8(u);
        c->count = clampCount(count);
        c->bit = qint8(bit);
        if (tag->indexed) {
            c->setRelatedIndexTag(true);
            c->setIndexTagOffset(tag->indexOffset);
        }
        c->addTag(node);
        // A priority of 2 set beforehand is kept; otherwise reads get 1 and writes 0.
        if (c->priority() != 2)
            c->setPriority(read ? 1 : 0);
        c->setCycleTime(quint64(qint64(qint32(tag->cycleTime))));
        if (multiWrite) {
            c->buffClearTags();
            // The old span is empty here, so nothing is moved and the tag's bytes become the first
            // content of the buffer.
            mergeWriteData(c, tag, c->start, c->start, c->start, c->start + c->count);
        }
        return true;
    }

    if (quint32(tag->area) != c->area)
        return false;
    // A block is read as a whole, so tags with different cycle times cannot share one. A write of
    // several tags has no such limit.
    if (!multiWrite && qint32(tag->cycleTime) != qint32(c->cycleTime()))
        return false;

    const int u = c->unitSize;
    // The counts are in words of 2 bytes: a readCount of 140 allows a block of 280 bytes.
    const qint64 limit = 2 * qint64(read ? m_readCount : m_writeCount);
    const qint64 s = tag->effectiveAddress();
    const qint64 e = s + tagUnits(tag, u);
    const qint64 S = c->start;
    const qint64 E = S + c->count;
    const qint64 newS = std::min(S, s);
    const qint64 newE = std::max(E, e);
    // The container's count has 16 bits, so a longer span could not be stored.
    if (newE - newS > 0xFFFF)
        return false;

    if (multiWrite) {
        // Several tags written as one block: only touching or overlapping
        // tags join (no gap is bridged), and every tag's bytes are merged over
        // the union span, later tags winning.
        if (s > E || e < S)
            return false;
        // A tag within the present span adds no bytes and is accepted without the size check.
        const bool grows = newS != S || newE != E;
        if (grows && blockBytes(u, newE - newS) > limit)
            return false;
        mergeWriteData(c, tag, S, E, newS, newE);
    } else {
        const bool inside = S <= s && e <= E;
        const bool encloses = s <= S && e >= E;
        // A tag that lies inside the block, or covers all of it, joins without the gap and size
        // checks; splitCmd cuts a block that is too long for one frame.
        if (!inside && !encloses) {
            // Ends are exclusive. With a block from 100 to 110 and a tag at 114 the gap is 4,
            // within an interval of 5, so the block grows over it and the unused elements between
            // are read too.
            const qint64 gap = s >= E ? s - E : (e <= S ? S - e : 0);
            if (gap > m_interval)
                return false;
            if (blockBytes(u, newE - newS) > limit)
                return false;
        }
    }
    c->start = quint32(newS);
    c->count = clampCount(newE - newS);
    // The bit of the first tag no longer describes a block shared by several tags.
    c->bit = -1;
    c->addTag(node);
    return true;
}

// Widens the buffer from the old span to the new one, keeping what earlier tags put there, then
// lays this tag's data over it. The new span must contain both the old span and the tag's address.
void BlockFrameDevice::mergeWriteData(CMDContainer *c, const TagNode *tag, qint64 oldS, qint64 oldE,
                                      qint64 newS, qint64 newE)
{
    const int u = c->unitSize;
    const qint64 shift = oldS - newS;   // elements (bits) the old data moves up
    const int oldSize = c->buffSizeTags();
    if (u > 0) {
        const int newSize = int(qint64(u) * (newE - newS));
        // Sized to the larger of both lengths first, so that the move below stays within the
        // buffer; the exact size is set afterwards.
        c->setBuffSizeTags(std::max(newSize, oldSize));
        unsigned char *buf = c->buffDataTags();
        // With unit 2, a block from 100 to 104 and a tag at 98, shift is 2: the 8 old bytes move
        // up by 4, the buffer grows to 12 and the tag's data starts at byte 0.
        const int moved = int(qint64(u) * shift);
        if (moved > 0 && oldSize > 0) {
            std::memmove(buf + moved, buf, size_t(std::min(oldSize, newSize - moved)));
            std::memset(buf, 0, size_t(moved));
        }
        // Bytes gained at the end are zeroed, so no leftovers go out in places that no tag fills.
        if (newSize > oldSize + std::max(moved, 0))
            std::memset(buf + oldSize + std::max(moved, 0), 0, size_t(newSize - oldSize - std::max(moved, 0)));
        c->setBuffSizeTags(newSize);
        buf = c->buffDataTags();
        const int offset = int(qint64(u) * (tag->effectiveAddress() - newS));
        // A single bit inside a word changes just that bit; copying the whole element would wipe
        // out bits that other tags have merged into the same word.
        if (tag->dataType == TagType_Bit && !isBitArray(tag) && tag->bitOffset >= 0) {
            quint8 value = 0;
            tag->copyWriteData(&value, 1);
            if (tag->bitOffset < 8 * (newSize - offset))
                updateBitMem(buf + offset, &value, tag->bitOffset, 1);
            return;
        }
        tag->copyWriteData(buf + offset, std::min(tagBlockBytes(tag, u), newSize - offset));
        return;
    }

    // Bit area: the buffer holds the bits of the span, least significant first;
    // bytes added by growing the buffer start as zeros.
    const int oldBits = int(oldE - oldS);
    const int newSize = ceilDiv(newE - newS, 8);
    c->setBuffSizeTags(std::max(newSize, oldSize));
    unsigned char *buf = c->buffDataTags();
    if (shift > 0) {
        // Goes from the highest bit down because source and target overlap: with a shift of 3, bit
        // 0 would otherwise overwrite bit 3 before that one had moved to 6.
        for (int i = oldBits - 1; i >= 0; --i) {
            const quint8 bitValue = (buf[i / 8] >> (i % 8)) & 1;
            updateBitMem(buf, &bitValue, int(i + shift), 1);
        }
        const quint8 zero = 0;
        for (int i = 0; i < shift; ++i)
            updateBitMem(buf, &zero, i, 1);
    }
    c->setBuffSizeTags(newSize);
    buf = c->buffDataTags();
    // A tag reaches at most to the end of the span (a bit write may cover fewer bits than the tag).
    const qint64 firstBit = tag->effectiveAddress() - newS;
    const int bits = int(std::min<qint64>(tagBytes(tag), newE - tag->effectiveAddress()));
    if (bits <= 0)
        return;
    // The tag's bits are first packed from bit 0 of the scratch buffer, then placed at their
    // position in the span, which need not start on a byte.
    m_scratch.resize(ceilDiv(bits, 8));
    tag->copyWriteData(m_scratch.data(), m_scratch.size());
    updateBitMem(buf, m_scratch.constData(), int(firstBit), bits);
}

// Fills the container with packed frames that cover its block from start to end. On failure the
// container keeps the frames made so far, and releasing it is left to the caller.
bool BlockFrameDevice::splitCmd(const CmdMakeInfo &info, CMDContainer *c, bool flag)
{
    UnifiedDevices *manager = UnifiedDevices::current();
    if (!manager || !c || c->tagsCount() == 0 || m_readCount < 1)
        return false;
    const CmdOPType op = info.operationType;
    const bool read = isReadOperation(op);
    const int u = c->unitSize;

    qint64 frameMax = 2 * qint64(m_readCount);
    qint64 total = 0;
    qint64 bitsLeft = 0;
    if (u > 0) {
        total = qint64(u) * c->count;
        // A frame carries whole elements and at most 0xFFFF of them.
        frameMax = std::max<qint64>(u, std::min<qint64>(frameMax, qint64(u) * 0xFFFF) / u * u);
    } else {
        if (read) {
            const qint64 S = c->start;
            c->alignAddr();
            // Whole words from the aligned start to the end of the old span. For bits 20 to 29 and
            // a start aligned to 16, (20 + 10 + 15 - 16) / 16 * 16 gives 16 bits, or 2 bytes.
            bitsLeft = (S + c->count + 15 - c->start) / 16 * 16;
            total = bitsLeft / 8;
        } else {
            total = (qint64(c->count) + 7) / 8;
            bitsLeft = c->count;
        }
        // The byte total is padded to a whole word, but bitsLeft is not: a write of 20 bits has 4
        // bytes to go through and still a frame count of 20.
        total = (total + 1) & ~qint64(1);
        // 0xFFF0 / 8 is 8190 bytes, or 65520 bits: the most whole words whose bit count fits into
        // 16 bits.
        frameMax = std::min<qint64>(frameMax, 0xFFF0 / 8);
    }

    c->init(info.device ? info.device : this, op);
    const qint64 blockTotal = total;
    c->reserveCmds(int(std::min<qint64>((total + frameMax - 1) / std::max<qint64>(frameMax, 1), 0xFFFF)));

    const unsigned char *data = reinterpret_cast<const unsigned char *>(info.writeData);
    qint64 dataLeft = data ? std::max(info.writeDataSize, 0) : 0;
    // The merged buffer replaces the request's data, which belongs to a write of a single tag.
    if (!read && info.tagCount != 1) {
        data = c->buffDataTags();
        dataLeft = c->buffSizeTags();
    }

    const int frameUnit = tagPhysicalDataType(c->tagAt(0), op);
    quint32 address = c->start;
    while (total > 0) {
        // A read of 600 bytes with unit 2 and a limit of 280 becomes frames of 280, 280 and 40
        // bytes, that is 140, 140 and 20 elements, each starting where the one before ended.
        qint64 chunk = std::min(total, frameMax);
        // Reads need no such cut: their frames are joined in the container's buffer before a value
        // is taken out.
        if (!read && u > 0 && chunk < total)
            chunk = wholeValuesCut(*c, qint64(address - c->start) * u, chunk);
        const qint64 n = u > 0 ? chunk / u : std::min(8 * chunk, bitsLeft);
        AbstractCmd *frame = manager->newCmd(0);
        if (!frame)
            return false;
        frame->start = address;
        frame->area = c->area;
        frame->bit = c->bit;
        frame->count = clampCount(n);
        frame->unitSize = quint8(frameUnit);
        frame->setContainer(c);
        const void *frameData = dataLeft > 0 ? data : nullptr;
        // packCmd is given the whole remaining data, not just this frame's share; the frame's
        // count tells how much belongs to it.
        if (!packCmd(frame, frameData, frameData ? int(dataLeft) : 0, flag)) {
            // The frame is not in the container yet, so releasing the container would not reach
            // it.
            manager->releaseCmd(frame);
            return false;
        }
        c->addCmd(frame);
        if (dataLeft > 0) {
            // Never steps past the end of the data; once it is used up, further frames are packed
            // without any.
            const qint64 step = std::min(chunk, dataLeft);
            data += step;
            dataLeft -= step;
        }
        total -= chunk;
        bitsLeft -= n;
        address += quint32(n);
    }
    // A read over several frames is assembled in the container's buffer:
    // sized here once, so no poll cycle allocates for it.
    c->fitToPlan(read && c->cmdCount() > 1 ? int(std::min<qint64>(blockTotal, INT_MAX / 2)) : 0);
    return true;
}

// ---------------------------------------------------------------- exchange

bool BlockFrameDevice::handleCmd(CMDContainer &c)
{
    m_failedFlag = false;
    // The first frame that fails ends the container, so later frames are not sent.
    for (int i = 0; i < c.cmdCount(); ++i) {
        AbstractCmd *frame = c.cmdAt(i);
        if (!frame)
            continue;
        m_failedFlag = false;
        if (handle(frame))
            continue;
        if (c.isOnceCmd())
            stampTags(c, c.operationType(), Error(1, Error::RetriesUsedUp));
        if (m_failedFlag) {
            const Error blockFailed(2, Error::BlockFailed);
            for (int t = 0; t < c.tagsCount(); ++t) {
                const TagNode *tag = c.tagAt(t);
                // Tags that start below the failed frame are passed over: with a failure at 140, a
                // tag at 150 raises the error and one at 100 does not.
                if (tag && qint64(tag->address) >= qint64(m_failedAddress))
                    updateError(blockFailed, nullptr);
            }
        }
        return false;
    }
    return true;
}

// False means that the request was not written in full. A missing answer still returns true and
// shows in ex.len, because handle retries the one and not the other.
bool BlockFrameDevice::sendAndReceive(AbstractCmd *cmd, Exchange &ex, bool lastAttempt)
{
    PhysicalDevice *dev = m_physicalDevice;
    dev->setTimeout(1, m_timeout);
    pause(m_commDelay);
    const int size = cmd->sendDataSize();
    if (dev->isMultiScreenSlave()) {
        if (dev->multiScreenWrite(cmd->sendData(), size, cmd->ackLen()) != size)
            return false;
        pause(m_responseDelay);
        ex.len = dev->selectRead(ex.buffer, AnswerBufferSize);
        // A slave gives up its link once the last attempt has brought nothing.
        if (lastAttempt && ex.len <= 0)
            dev->close();
        return true;
    }
    if (dev->isMultiScreenMaster()) {
        // The master's link is shared with the multi-screen service.
        QMutexLocker locker(&m_exchangeLock);
        dev->flush(3);
        const bool sent = dev->write(cmd->sendData(), size) == size;
        if (sent) {
            pause(m_responseDelay);
            ex.len = recvAnswer(cmd, ex.buffer, AnswerBufferSize);
        }
        // Released before the short sleep, so another thread waiting for the lock can get its turn
        // on the link.
        locker.unlock();
        QThread::usleep(100);
        return sent;
    }
    // The flush is left out only if the device asks for that and the last exchange on this same
    // line ended with an accepted answer; handle records this in m_settledLine.
    if (!m_flushesAfterFailuresOnly || m_settledLine != dev)
        dev->flush(3);
    // Until an answer is taken whole, the line may hold bytes of this exchange.
    m_settledLine = nullptr;
    if (dev->write(cmd->sendData(), size) != size)
        return false;
    pause(m_responseDelay);
    ex.len = recvAnswer(cmd, ex.buffer, AnswerBufferSize);
    return true;
}

bool BlockFrameDevice::handle(AbstractCmd *cmd)
{
    CMDContainer *c = cmd ? cmd->cmdContainer() : nullptr;
    if (!c)
        return false;
    Exchange ex;
    std::memset(ex.buffer, 0, sizeof ex.buffer);
    Error error;
    bool result = false;
    bool usedUp = false;
    bool repacked = false;
    int code = 0;
    bool checked = false;

    // Looked up once for the whole exchange: it is asked before every
    // attempt and after the last whether the polling still runs, and takes
    // the result.
    UnifiedDevices *const manager = UnifiedDevices::current();
    // The polling can be stopped while an exchange is under way, so this is asked anew each time
    // and not remembered.
    const auto running = [manager, this] { return manager && manager->isDeviceRunning(m_deviceId); };
    const auto report = [manager, this](const Error &e) {
        if (manager)
            manager->updateDeviceError(m_deviceId, e, nullptr);
    };

    changeStationNum(cmd, quint8(m_stationNum & 0xFF));
    for (int attempts = 0;;) {
        if (!running())
            break;
        // The first sending is not a resend: with resendCounts at 3, attempts 0 to 3 go out, four
        // in all, and the next round ends here.
        if (attempts > m_resendCounts) {
            usedUp = true;
            break;
        }
        ex.len = 0;
        checked = false;
        if (!m_physicalDevice || !sendAndReceive(cmd, ex, attempts == m_resendCounts)) {
            // A request that could not be sent ends the exchange without a retry.
            error = Error(1, Error::NotSent);
            result = false;
            break;
        }
        if (ex.len <= 0) {
            error = Error(1, Error::NoAnswer);
            result = false;
            if (ex.len < 0)
                break;
            ++attempts;
            continue;
        }
        ex.len = std::min<int>(ex.len, AnswerBufferSize);
        code = ex.len;
        checked = true;
        // code goes in as the received length. On return it holds the length of the usable data,
        // or a negative error code.
        const bool ok = checkAnswer(cmd, ex.buffer, ex.len, &code);
        if (ok && code < 0) {
            // A device error answer: retried; failing on every attempt fails the frame.
            error = Error(2, negated(code));
            result = false;
            ++attempts;
            continue;
        }
        if (!ok) {
            // An answer that fails the check is not retried. The device-layer code becomes an
            // error of kind 1, any other code one of kind 2 with its sign turned.
            error = code == -Error::DeviceLayer ? Error(1, Error::DeviceLayer) : Error(2, negated(code));
            result = false;
            break;
        }
        code = std::min<int>(code, AnswerBufferSize);
        error = Error();
        result = true;
        m_settledLine = m_physicalDevice;
        if (c->operationType() == CmdOP_WriteBit && !repacked) {
            // The word was read: merge the bit and send the same frame as a write.
            repacked = true;
            cmdResult(cmd, &error, ex.buffer, code);
            if (!error.isOk()) {
                result = false;
                checked = false;
                break;
            }
            // The write that follows gets the full number of attempts again, whatever the read has
            // used; repacked keeps the merge from running twice in this loop.
            attempts = 0;
            continue;
        }
        break;
    }

    // Once the polling has stopped, neither the manager nor the tags are told about this exchange.
    if (!running())
        return result;

    if (usedUp) {
        const Error last = error;
        report(Error(1, Error::RetriesUsedUp));
        // The device did answer, but with an error each time it counted last, so the tags get that
        // error and not the general one.
        if (last.kind == 2) {
            stampTags(*c, c->operationType(), last);
            return false;
        }
        const AbstractConnection *connection = c->connection();
        // Silence on a read marks the block as failed only while the connection counts as
        // connected; handleCmd then raises the error for the tags from this address on.
        if (!result && cmd->isReadCmd() && connection
            && connection->connectionState() == AbstractConnection::StateConnected) {
            m_failedFlag = true;
            m_failedAddress = cmd->start;
        }
        return result;
    }

    report(error);
    // code is a data length only if checkAnswer ran on this attempt; otherwise the raw length is
    // passed.
    cmdResult(cmd, &error, ex.buffer, checked ? code : ex.len);
    return result;
}

// ---------------------------------------------------------------- results

void BlockFrameDevice::stampTags(CMDContainer &c, CmdOPType op, const Error &error)
{
    for (int i = 0; i < c.tagsCount(); ++i) {
        if (TagNode *tag = c.tagAt(i)) {
            // update takes a pointer it may write through, so each tag gets its own copy and
            // cannot alter the error for the next.
            Error e = error;
            tag->update(op, &e, true, nullptr, 0);
        }
    }
}

void BlockFrameDevice::cmdResult(AbstractCmd *cmd, Error *error, unsigned char *answer, int answerLen)
{
    CMDContainer *c = cmd ? cmd->cmdContainer() : nullptr;
    if (!c)
        return;
    const Error result = error ? *error : Error();
    const CmdOPType op = c->operationType();
    if (!result.isOk()) {
        stampTags(*c, op, result);
        return;
    }
    if (isReadOperation(op)) {
        readResult(cmd, *c, result, answer, answer ? std::max(answerLen, 0) : 0);
    } else if (op == CmdOP_Write) {
        // A tag's data may stretch over several frames, so the tags hear of success only after the
        // last one.
        if (c->isTheLastCMD(cmd))
            writeResult(*c, result);
    } else if (op == CmdOP_WriteBit) {
        // finishBitWrite reports through the pointer, so a local error stands in when the caller
        // gave none.
        Error local = result;
        finishBitWrite(cmd, error ? error : &local, answer, answerLen);
    }
}

void BlockFrameDevice::readResult(AbstractCmd *cmd, CMDContainer &c, const Error &error,
                                  const unsigned char *answer, int len)
{
    // A block of one frame is scattered straight from the answer, without a copy.
    const unsigned char *data = answer;
    int dataLen = len;
    if (c.cmdCount() > 1) {
        // Assemble the block; only the bytes received without a gap from the
        // block start count, so a short frame never hands out stale bytes.
        const qint64 rel = qint64(cmd->start) - qint64(c.start);
        // Byte position of the frame in the block: with unit 2, a frame at 240 in a block from 100
        // lands at 280. In a bit area 160 bits further on are 20 bytes.
        const qint64 p = rel < 0 ? -1 : (c.unitSize > 0 ? rel * c.unitSize : rel / 8);
        if (p == 0)
            m_assembled = 0;
        // If the first frame brought 270 of its 280 bytes, the next one at 280 leaves a gap and is
        // not taken. The length stays 270, and tags beyond it get an error in scatterTag.
        if (p >= 0 && p <= m_assembled && p + len <= qint64(INT_MAX / 2)) {
            c.setBuffSize(int(p + len));
            if (len > 0)
                std::memcpy(c.buffData() + p, answer, size_t(len));
            m_assembled = int(p + len);
        }
        data = c.buffData();
        dataLen = std::min(m_assembled, c.buffSize());
    }
    if (!c.isTheLastCMD(cmd))
        return;
    for (int i = 0; i < c.tagsCount(); ++i) {
        if (TagNode *tag = c.tagAt(i))
            scatterTag(c, tag, error, data, dataLen);
        if (i % 10 == 0)
            pause(m_responseDelay);
    }
}

void BlockFrameDevice::scatterTag(const CMDContainer &c, TagNode *tag, const Error &error,
                                  const unsigned char *data, int dataLen)
{
    const CmdOPType op = c.operationType();
    Error result = error;
    const int bytes = tagBytes(tag);
    const qint64 availableBits = qint64(dataLen) * 8;
    qint64 firstBit = -1;
    int bits = 0;

    if (c.unitSize == 0) {
        firstBit = qint64(tag->effectiveAddress()) - qint64(c.start);
        bits = bytes;
    } else {
        // An indexed tag sits alone in its container, so its data begins at the start of the
        // answer.
        const qint64 offset = tag->indexed ? 0 : (qint64(tag->address) - qint64(c.start)) * c.unitSize;
        if (tag->dataType == TagType_Bit) {
            const int b = std::max<int>(tag->indexed ? c.bit : tag->bitOffset, 0);
            // With unit 2 and a block from 100, bit 5 of the tag at 102 is bit 4 * 8 + 5 = 37 of
            // the data. A bit of -1 counts as 0.
            firstBit = offset < 0 ? -1 : offset * 8 + b;
            bits = isBitArray(tag) ? bytes : 1;
        } else {
            const bool fits = offset >= 0 && offset + bytes <= dataLen;
            // A value that is not wholly in the data is reported as an error without bytes, never
            // as a partial value.
            if (!fits) {
                Error invalid(1, Error::DeviceLayer);
                tag->update(op, &invalid, true, nullptr, 0);
                return;
            }
            if (m_readsInTagOrder && (tag->byteOrder == 1 || tag->byteOrder == 2)) {
                // Back out of the order packCmd puts written values into.
                m_scratch.resize(bytes);
                auto *value = reinterpret_cast<unsigned char *>(m_scratch.data());
                // Reordered into the scratch buffer and not in place, because overlapping tags
                // read the same bytes after this one.
                swapResultData(tag, data + offset, value, bytes);
                tag->update(op, &result, c.isForceCycle(), value, bytes);
                return;
            }
            tag->update(op, &result, c.isForceCycle(), data + offset, bytes);
            return;
        }
    }

    if (firstBit < 0 || firstBit + bits > availableBits) {
        Error invalid(1, Error::DeviceLayer);
        tag->update(op, &invalid, true, nullptr, 0);
        return;
    }
    const int outLen = ceilDiv(bits, 8);
    m_scratch.resize(outLen);
    m_scratch.fill(0);
    quint8 *out = reinterpret_cast<quint8 *>(m_scratch.data());
    // Moves the tag's bits down so that its first one becomes bit 0 of the output, wherever it lay
    // in the block.
    for (int b = 0; b < bits; ++b)
        c.getBit(int(firstBit + b), out, b, data);
    tag->update(op, &result, c.isForceCycle(), out, outLen);
}

void BlockFrameDevice::writeResult(CMDContainer &c, const Error &error)
{
    for (int i = 0; i < c.tagsCount(); ++i) {
        TagNode *tag = c.tagAt(i);
        if (!tag)
            continue;
        m_scratch.resize(tag->bufferSize());
        // The answer to a write carries no value for the tag, so the tag is updated with the data
        // it had to write.
        const int n = tag->copyWriteData(m_scratch.data(), m_scratch.size());
        Error result = error;
        tag->update(CmdOP_Write, &result, c.isForceCycle(), m_scratch.constData(), n);
    }
}

void BlockFrameDevice::finishBitWrite(AbstractCmd *cmd, Error *error, unsigned char *answer, int len)
{
    CMDContainer *c = cmd->cmdContainer();
    // Set before packing, so that packCmd builds a write out of the frame that has just served as
    // a read.
    cmd->setOperationType(CmdOP_Write);
    TagNode *tag = c->tagAt(0);
    const Error notSent(1, Error::NotSent);
    if (!tag || c->buffSizeTags() < 1) {
        *error = notSent;
        return;
    }
    if (len < 1 || !answer) {
        // The protocol writes the bit itself: the frame carries the bit value only.
        if (!packCmd(cmd, c->buffDataTags(), 1, false))
            *error = notSent;
        return;
    }
    // Counted over the whole answer: bit 11 is bit 3 of the second byte, so an answer of one byte
    // is refused.
    const int bitPos = cmd->bit;
    if (bitPos < 0 || bitPos >= 8 * len) {
        *error = notSent;
        return;
    }
    // Changes the word just read in place; its other bits go back to the device as they were.
    updateBitMem(answer, c->buffDataTags(), bitPos, 1);
    // A bit tag keeps its bit, not the word around it.
    const int tagBit = (tag->bitOffset >= 0 && tag->bitOffset < 8 * len) ? tag->bitOffset : bitPos;
    const quint8 bitValue = (answer[tagBit / 8] >> (tagBit % 8)) & 1;
    const bool bitTag = tag->dataType == TagType_Bit;
    if (bitTag)
        tag->setWriteData(&bitValue, 1);
    else
        tag->setWriteData(answer, len);
    if (packCmd(cmd, answer, len, false)) {
        tag->update(CmdOP_WriteBit, error, false, bitTag ? &bitValue : answer, bitTag ? 1 : len);
    } else {
        *error = notSent;
        // The tag gets its own copy, apart from the error that goes back to the caller.
        Error failed = notSent;
        tag->update(CmdOP_Write, &failed, false, answer, len);
    }
}

// ---------------------------------------------------------------- helpers

void BlockFrameDevice::saveAnswerData(const unsigned char *data, int len)
{
    if (!data || len <= 0)
        return;
    // An answer too long for the copy empties it, so that no cut-off answer can be taken for a
    // whole one. Null or empty input above leaves the previous copy alone.
    if (len > AnswerBufferSize) {
        m_answerCopyLen = 0;
        return;
    }
    std::memcpy(m_answerCopy, data, size_t(len));
    m_answerCopyLen = len;
}

QByteArray BlockFrameDevice::getAnswerData() const
{
    // The bytes are copied, so the result stays valid when the next answer is saved.
    return QByteArray(reinterpret_cast<const char *>(m_answerCopy), m_answerCopyLen);
}

void BlockFrameDevice::swapResultData(const TagNode *tag, const unsigned char *src, unsigned char *dst, int len)
{
    if (len <= 0 || !dst || !src)
        return;
    const int mode = tag ? tag->byteOrder : 0;
    int i = 0;
    // Mode 1 swaps the bytes of each pair, so 11 22 33 44 becomes 22 11 44 33; mode 2 swaps the
    // two words and gives 33 44 11 22. Either swap undoes itself, so one routine serves both
    // directions. The bytes are read before any is written, which lets src and dst be the same
    // buffer.
    if (mode == 1) {
        for (; i + 1 < len; i += 2) {
            const unsigned char a = src[i], b = src[i + 1];
            dst[i] = b;
            dst[i + 1] = a;
        }
    } else if (mode == 2) {
        for (; i + 3 < len; i += 4) {
            const unsigned char b0 = src[i], b1 = src[i + 1], b2 = src[i + 2], b3 = src[i + 3];
            dst[i] = b2;
            dst[i + 1] = b3;
            dst[i + 2] = b0;
            dst[i + 3] = b1;
        }
    }
    // Bytes left over from the last group, or the whole value in any other mode, are passed on in
    // their order.
    if (i < len && dst + i != src + i)
        std::memmove(dst + i, src + i, size_t(len - i));
}

void BlockFrameDevice::swapHLData(const TagNode *tag, unsigned char *buf, int len)
{
    if (tag && (tag->byteOrder == 1 || tag->byteOrder == 2))
        swapResultData(tag, buf, buf, len);
}

void BlockFrameDevice::updateBitMem(void *dst, const void *src, int bitPos, int count)
{
    if (!dst || !src || bitPos < 0 || count <= 0)
        return;
    auto *out = static_cast<unsigned char *>(dst);
    const auto *in = static_cast<const unsigned char *>(src);
    for (int i = 0; i < count; ++i) {
        // Both sides count from the least significant bit. Three bits at position 6 fill bits 6
        // and 7 of the first byte and bit 0 of the second; the bits around them keep their value.
        const int pos = bitPos + i;
        const unsigned char mask = static_cast<unsigned char>(1u << (pos % 8));
        if ((in[i / 8] >> (i % 8)) & 1)
            out[pos / 8] |= mask;
        else
            out[pos / 8] &= static_cast<unsigned char>(~mask);
    }
}

} // namespace UDRuntime
