/*
 * Plans tags into command containers, exchanges their frames with the controller through the S7
 * client and hands the bytes to the tags. makeCmd builds blocks and merges cyclic ones into
 * groups; handleCmd later runs a container either as one multi-variable read or frame by frame
 * through transaction. Both read paths end in deliverTag, which corrects byte order and strips
 * text headers, while packCmd does the reverse for writes. The item buffers, m_single and
 * m_scratch are reused by each exchange, so the results of one must be delivered before the next
 * begins.
 */
#include "ProtocolS7EthernetMonitorBase.h"

#include "AbstractCmd.h"
#include "CMDContainer.h"
#include "NetS7EthernetClientDriver.h"
#include "RuntimeUnifiedDevices.h"
#include "S7Errors.h"
#include "S7ValueOrder.h"
#include "TagNode.h"

#include <QThread>

#include <algorithm>
#include <cstring>

using UDRuntime::AbstractCmd;
using UDRuntime::CMDContainer;
using UDRuntime::Error;
using UDRuntime::TagNode;

namespace {

// The one socket error after which a request is repeated; other socket errors end the command.
constexpr int TimedOut = 110;
constexpr int CyclicGroupTime = 100;
const Error DeviceRefused(2, 2);
const Error DeviceLayer(1, Error::DeviceLayer);

// Waits through the runtime manager if there is one, otherwise by blocking the thread; zero and
// negative delays return at once.
void pause(int ms)
{
    if (ms <= 0)
        return;
    if (UDRuntime::UnifiedDevices *manager = UDRuntime::UnifiedDevices::current())
        manager->sleep(ms);
    else
        QThread::msleep(ulong(ms));
}

bool isBitArray(const TagNode *tag)
{
    return tag->dataType == TagType_Bit && tag->count > 1;
}

// Lowers the frame size for one planning pass, so that no frame outgrows the
// item buffers; the configured sizes come back afterwards.
class FrameCap
{
public:
    // The counts are limited to half the byte limit because they are in words: a limit of 200
    // bytes allows at most 100. The object keeps references, so both members have to outlive it.
    FrameCap(quint16 &readCount, quint16 &writeCount, int maxBytes)
        : m_read(readCount), m_write(writeCount), m_oldRead(readCount), m_oldWrite(writeCount)
    {
        m_read = quint16(std::min<int>(m_read, maxBytes / 2));
        m_write = quint16(std::min<int>(m_write, maxBytes / 2));
    }
    // Runs on every way out of makeCmd, early failures included, so the lowered sizes cannot leak
    // into later planning.
    ~FrameCap()
    {
        m_read = m_oldRead;
        m_write = m_oldWrite;
    }

private:
    quint16 &m_read;
    quint16 &m_write;
    const quint16 m_oldRead;
    const quint16 m_oldWrite;
};

} // namespace

ProtocolS7EthernetMonitorBase::ProtocolS7EthernetMonitorBase(int id, quint16 deviceKind)
    : UDRuntime::BlockFrameDevice(id)
    , m_driver(new NetS7EthernetClientDriver)
{
    // The call names the base class because this class's own setPhysicalDevice refuses any device.
    BlockFrameDevice::setPhysicalDevice(m_driver.get());
    m_driver->setDeviceKind(deviceKind);
    std::memset(m_items, 0, sizeof m_items);
    std::memset(m_itemBuffers, 0, sizeof m_itemBuffers);
    std::memset(m_single, 0, sizeof m_single);
    std::memset(m_scratch, 0, sizeof m_scratch);
}

ProtocolS7EthernetMonitorBase::~ProtocolS7EthernetMonitorBase()
{
    // m_driver destroys the driver before the base destructor runs, so the base pointer is cleared
    // first and cannot dangle.
    m_physicalDevice = nullptr;
}

int ProtocolS7EthernetMonitorBase::deviceType() const
{
    return 2;
}

bool ProtocolS7EthernetMonitorBase::setPhysicalDevice(UDRuntime::PhysicalDevice *)
{
    return false;
}

// Does nothing, since the client's area calls receive and check their answers themselves.
int ProtocolS7EthernetMonitorBase::recvAnswer(AbstractCmd *, unsigned char *, int)
{
    return 0;
}

bool ProtocolS7EthernetMonitorBase::checkAnswer(AbstractCmd *, unsigned char *, int, int *)
{
    return true;
}

// Model 29 differs in two ways that the code below depends on: its texts carry no length header,
// and area codes from 132 up are refused.
bool ProtocolS7EthernetMonitorBase::isSmart() const
{
    return protocolId() == 29;
}

bool ProtocolS7EthernetMonitorBase::isText(const TagNode *tag)
{
    return tag != nullptr && (tag->dataType == TagType_String || tag->dataType == TagType_WString);
}

// The first tag decides for the whole container, so frames with a text in front are requested as
// characters.
int ProtocolS7EthernetMonitorBase::wordLength(const CMDContainer &c)
{
    return isText(c.tagAt(0)) ? S7WLChar : S7WLByte;
}

// Turns a runtime area code into an S7 area and block number, or returns false for a code this
// model does not serve. Codes from 132 up name a data block directly: 132 is DB 0 and 142 is DB
// 10.
bool ProtocolS7EthernetMonitorBase::s7Address(quint32 areaCode, S7Address &out) const
{
    switch (areaCode) {
    case 32: out = { S7AreaPE, 0 }; return true;
    case 33: out = { S7AreaPA, 0 }; return true;
    case 34: out = { S7AreaMK, 0 }; return true;
    case 35: out = { S7AreaDB, 1 }; return true;   // V memory of the SMART, DB 1 elsewhere
    default: break;
    }
    if (isSmart() || areaCode < 132)
        return false;
    // Past 65535 the data block number wraps once, for reads and writes alike.
    qint64 db = qint64(areaCode) - 132;
    // Code 65668 gives 65536 and wraps to DB 1; the last code accepted this way is 131202, which
    // gives DB 65535.
    if (db >= 65536)
        db -= 65535;
    if (db > 65535)
        return false;
    out = { S7AreaDB, int(db) };
    return true;
}

// ---------------------------------------------------------------- planning

void ProtocolS7EthernetMonitorBase::moveBlock(CMDContainer *group, CMDContainer *block)
{
    // Only an empty group takes over the block's start, area and sizes; a group in use keeps its
    // own and adjusts just the cycle time.
    if (group->cmdCount() == 0 && group->tagsCount() == 0) {
        group->start = block->start;
        group->area = block->area;
        group->unitSize = block->unitSize;
        group->count = block->count;
        group->bit = block->bit;
        group->setCycleTime(block->cycleTime());
    } else {
        // A group still at 100 adopts the block's time even if it is longer; otherwise the shorter
        // one wins. So 100 with 500 gives 500, and 500 with 200 gives 200.
        group->setCycleTime(group->cycleTime() == CyclicGroupTime ? block->cycleTime()
                                                                  : std::min(group->cycleTime(), block->cycleTime()));
    }
    group->init(block->commDev(), block->operationType());
    group->setPriority(block->priority());
    // transaction and the single calls find their tags through the frame's container, so each
    // frame must point to the group before the block is released.
    for (int i = 0; i < block->cmdCount(); ++i)
        block->cmdAt(i)->setContainer(group);
    group->addCmdFromContainer(*block);
    group->addTagFromContainer(*block);
    // The frames now belong to the group, so the block must no longer count them when it goes back
    // to the manager.
    block->setCmdLstSize(0);
}

// Takes the finished block away from the caller and leaves it in exactly one place: in the output,
// as the open group, or merged and released. Clearing the caller's pointer keeps makeCmd's failure
// path from releasing it a second time.
bool ProtocolS7EthernetMonitorBase::closeCyclicBlock(CMDContainer *&block, CMDContainer *&group,
                                                     QVector<CMDContainer *> &out)
{
    UDRuntime::UnifiedDevices *manager = UDRuntime::UnifiedDevices::current();
    CMDContainer *b = block;
    block = nullptr;
    // A group that would exceed the limit is put out first, which also keeps it ahead of an
    // oversized block that follows alone.
    if (group && group->cmdCount() + b->cmdCount() > MergedFrames) {
        out.append(group);
        group = nullptr;
    }
    if (b->cmdCount() > MergedFrames) {
        out.append(b);
        return true;
    }
    if (!group) {
        // The block itself becomes the open group.
        group = b;
        return true;
    }
    moveBlock(group, b);
    manager->releaseContainer(b);
    return true;
}

// Fills a block with tags until addTag2Container refuses one, closes that block and starts the
// next with the refused tag. Without tags it succeeds and adds nothing; on failure it releases
// what this call created and leaves earlier entries of the output alone.
bool ProtocolS7EthernetMonitorBase::makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<CMDContainer *> &out,
                                            bool flag)
{
    if (!info.tags || info.tagCount <= 0)
        return true;
    UDRuntime::UnifiedDevices *manager = UDRuntime::UnifiedDevices::current();
    if (!manager || m_readCount < 1)
        return false;
    // A single text tag lowers the frame limit for the whole call, because the limit is set once,
    // before blocks are formed.
    bool text = false;
    for (int i = 0; i < info.tagCount && !text; ++i)
        text = isText(info.tags[i]);
    const FrameCap cap(m_readCount, m_writeCount, text ? MaxTextFrameBytes : MaxFrameBytes);

    const bool cyclic = info.operationType == CmdOP_Read;
    // The output may already hold containers of the caller; the rollback stops at this index.
    const int firstOwn = out.size();
    CMDContainer *block = nullptr;
    CMDContainer *group = nullptr;
    auto fail = [&]() {
        for (int i = out.size() - 1; i >= firstOwn; --i) {
            CMDContainer *c = out[i];
            manager->releaseContainer(c);
        }
        out.resize(firstOwn);
        manager->releaseContainer(block);
        manager->releaseContainer(group);
        return false;
    };
    // splitCmd has to come first: it makes the frames that closeCyclicBlock counts when it decides
    // about merging.
    auto closeBlock = [&]() {
        if (!splitCmd(info, block, flag))
            return false;
        if (cyclic)
            return closeCyclicBlock(block, group, out);
        out.append(block);
        block = nullptr;
        return true;
    };

    for (int i = 0; i < info.tagCount; ++i) {
        const TagNode *tag = info.tags[i];
        if (!tag)
            continue;
        // Such a tag gets a container to itself, and handleCmd relies on that when it looks only
        // at the first tag for the indexed flag. The open block stays open, so later tags can
        // still join it.
        if (tag->indexed || (isBitArray(tag) && tag->area > 131)) {
            CMDContainer *own = manager->newContainer();
            if (!own)
                return fail();
            addTag2Container(tag, info, own);
            // Appended before the split, so that the failure path releases this container too.
            out.append(own);
            if (!splitCmd(info, own, flag))
                return fail();
            continue;
        }
        if (!block && !(block = manager->newContainer()))
            return fail();
        if (addTag2Container(tag, info, block))
            continue;
        if (!closeBlock())
            return fail();
        if (!(block = manager->newContainer()))
            return fail();
        addTag2Container(tag, info, block);
    }
    // The last block is not merged: the open group goes out first and the block follows in a
    // container of its own.
    if (block && block->tagsCount() > 0) {
        if (!splitCmd(info, block, flag))
            return fail();
        if (group)
            out.append(group);
        group = nullptr;
        out.append(block);
        block = nullptr;
    }
    if (group)
        out.append(group);
    // Reached with a block that took no tag; nothing else holds it, so it is released here.
    if (block)
        manager->releaseContainer(block);
    return true;
}

// ---------------------------------------------------------------- exchanges

bool ProtocolS7EthernetMonitorBase::prepareAttempt(Error &error)
{
    // Both delays come before every attempt, the first included. A link closed after an error is
    // reopened here, which is how a repeat gets a fresh connection.
    pause(m_commDelay);
    pause(m_responseDelay);
    if (m_driver->isOpen() || m_driver->open())
        return true;
    error = Error(1, Error::OpenFailed);
    return false;
}

// Translates a client result into the error for the tags and returns true only if another attempt
// makes sense. A time-out closes the link and allows a repeat, another socket error closes it and
// gives up, and a result without a socket error leaves the link open.
bool ProtocolS7EthernetMonitorBase::errorRule(int result, Error &error)
{
    const int socketError = S7Error::socketError(result);
    if (socketError == 0) {
        // Refused by the PLC, or a fault of the request: another try gets the same.
        error = DeviceRefused;
        return false;
    }
    m_driver->close();
    if (socketError == TimedOut) {
        error = Error(1, Error::RetriesUsedUp);
        return true;
    }
    error = DeviceRefused;
    return false;
}

bool ProtocolS7EthernetMonitorBase::handleCmd(CMDContainer &c)
{
    std::memset(m_items, 0, sizeof m_items);
    std::memset(m_itemBuffers, 0, sizeof m_itemBuffers);
    m_itemCount = 0;
    m_usedUp = false;
    if (c.cmdCount() == 0 || c.tagsCount() == 0)
        return true;
    const CmdOPType op = c.operationType();
    // Only plain reads whose frames fit the item table are combined. Indexed tags, larger
    // containers and everything that writes go frame by frame.
    const bool single = c.tagAt(0)->indexed || c.cmdCount() > MergedFrames || !isReadOperation(op);
    if (single) {
        for (int i = 0; i < c.cmdCount(); ++i) {
            // The first failing frame ends the container: later frames are not sent, while earlier
            // ones have already had their results handed on.
            if (!transaction(c.cmdAt(i))) {
                if (m_usedUp && c.isOnceCmd() && isRuning())
                    stampTags(c, c.operationType(), Error(1, Error::RetriesUsedUp));
                return false;
            }
        }
        return true;
    }
    const bool done = multiRead(c);
    // When the retries are used up, multiRead returns before any delivery, so a once command has
    // its tags marked here.
    if (!done && m_usedUp && c.isOnceCmd() && isRuning())
        stampTags(c, op, Error(1, Error::RetriesUsedUp));
    return done;
}

bool ProtocolS7EthernetMonitorBase::multiRead(CMDContainer &c)
{
    // Frames of areas this model does not serve never go out; their tags are refused.
    int frameItem[MergedFrames];
    const int wordLen = wordLength(c);
    for (int j = 0; j < c.cmdCount(); ++j) {
        const AbstractCmd *frame = c.cmdAt(j);
        S7Address address;
        frameItem[j] = -1;
        if (!s7Address(frame->area, address) || frame->count > ItemBufferSize)
            continue;
        TS7DataItem &item = m_items[m_itemCount];
        item.Area = address.area;
        item.WordLen = wordLen;
        item.Result = 0;
        item.DBNumber = address.dbNumber;
        item.Start = int(frame->start);
        item.Amount = frame->count;
        item.pdata = m_itemBuffers[m_itemCount];
        // Maps the frame to its item, as refused frames take no item: with the second of three
        // frames refused, the map reads 0, -1, 1.
        frameItem[j] = m_itemCount++;
    }
    // Nothing can be asked, yet the command counts as done because every tag receives its refusal.
    if (m_itemCount == 0) {
        deliverItems(c, frameItem, DeviceRefused);
        return true;
    }

    Error error;
    bool usedUp = false;
    for (int attempts = 0; isRuning();) {
        // A resend count of 2 allows three attempts, numbered 0 to 2. Failed opens use up attempts
        // just as time-outs do.
        if (attempts > m_resendCounts) {
            usedUp = true;
            break;
        }
        if (!prepareAttempt(error)) {
            ++attempts;
            continue;
        }
        const int result = m_driver->ReadMultiVars(m_items, m_itemCount);
        if (result == 0) {
            error = Error();
            break;
        }
        if (!errorRule(result, error))
            break;
        ++attempts;
    }
    // A stop during the loop discards the answer, so no tag is touched while the device shuts
    // down.
    if (!isRuning())
        return false;
    if (usedUp) {
        m_usedUp = true;
        updateError(Error(1, Error::RetriesUsedUp), nullptr);
        return false;
    }
    updateError(error, nullptr);
    // A refusal is delivered like a result and the command counts as done; only used-up retries or
    // a stop return false.
    deliverItems(c, frameItem, error);
    return true;
}

int ProtocolS7EthernetMonitorBase::singleRead(AbstractCmd *frame, int *len)
{
    const CMDContainer *c = frame->cmdContainer();
    S7Address address;
    if (!s7Address(frame->area, address))
        return S7Error::InvalidParams;
    const int wordLen = address.area == S7AreaDB ? wordLength(*c) : S7WLByte;
    int amount = frame->count;
    // The two bytes of the string header come on top of the frame: a frame of 10 bytes reads 12,
    // and deliverTag expects these extra bytes.
    if (!isSmart() && c->tagAt(0)->dataType == TagType_String)
        amount += 2;
    if (amount > SingleBufferSize)
        return S7Error::InvalidParams;
    *len = amount;
    return m_driver->ReadArea(address.area, address.dbNumber, int(frame->start), amount, wordLen, m_single);
}

int ProtocolS7EthernetMonitorBase::singleWrite(AbstractCmd *frame)
{
    const CMDContainer *c = frame->cmdContainer();
    S7Address address;
    if (!s7Address(frame->area, address) || frame->sendDataSize() <= 0)
        return S7Error::InvalidParams;
    const int wordLen = address.area == S7AreaDB ? wordLength(*c) : S7WLByte;
    return m_driver->WriteArea(address.area, address.dbNumber, int(frame->start), frame->sendDataSize(), wordLen,
                               frame->sendData());
}

// Runs one frame to its end, with repeats. A bit write takes two passes through the loop: the word
// is read and the bit merged, then the frame is sent as a write.
bool ProtocolS7EthernetMonitorBase::transaction(AbstractCmd *frame)
{
    if (!frame || !frame->cmdContainer())
        return false;
    CMDContainer *c = frame->cmdContainer();
    Error error;
    bool usedUp = false;
    bool completed = false;
    int len = 0;
    for (int attempts = 0; isRuning();) {
        if (attempts > m_resendCounts) {
            usedUp = true;
            break;
        }
        if (!prepareAttempt(error)) {
            ++attempts;
            continue;
        }
        // Asked anew in each pass, because cmdResult turns a bit write into a plain write between
        // the two passes.
        const CmdOPType op = frame->operationType();
        if (isReadOperation(op) || op == CmdOP_WriteBit) {
            const int result = singleRead(frame, &len);
            if (result != 0) {
                if (errorRule(result, error)) {
                    ++attempts;
                    continue;
                }
                break;
            }
            error = Error();
            if (op != CmdOP_WriteBit) {
                completed = true;
                break;
            }
            // The word is read: merge the bit in host order and send it back as a write.
            S7ValueOrder::convertByType(c->tagAt(0)->dataType, m_single, len);
            cmdResult(frame, &error, m_single, len);
            if (!error.isOk())
                break;
            // The write half starts with its full number of attempts, however many the read half
            // needed.
            attempts = 0;
            continue;
        }
        if (op != CmdOP_Write) {
            usedUp = true;
            break;
        }
        const int result = singleWrite(frame);
        if (result == 0) {
            error = Error();
            completed = true;
            break;
        }
        // Unlike a read, a failed write reports NotSent for every socket error. The link is closed
        // in each case, but only a time-out leads to another attempt.
        const int socketError = S7Error::socketError(result);
        if (socketError == 0) {
            // The PLC refused the item (out of range, no such DB): the link is fine.
            error = DeviceRefused;
            break;
        }
        error = Error(1, Error::NotSent);
        m_driver->close();
        if (socketError != TimedOut)
            break;
        ++attempts;
    }
    if (!isRuning())
        return false;
    if (usedUp) {
        m_usedUp = true;
        // The last error is kept when there is one, so a link that could not be opened still shows
        // as OpenFailed.
        updateError(error.isOk() ? Error(1, Error::RetriesUsedUp) : error, nullptr);
        return false;
    }
    updateError(error, nullptr);
    // Refusals pass through here as well, so the tags learn of them; completed stays false, and
    // handleCmd then skips the remaining frames.
    cmdResult(frame, &error, m_single, isReadOperation(frame->operationType()) ? len : frame->sendDataSize());
    return completed;
}

// ---------------------------------------------------------------- results

void ProtocolS7EthernetMonitorBase::readResult(AbstractCmd *cmd, CMDContainer &c, const Error &error,
                                               const unsigned char *answer, int len)
{
    const unsigned char *data = answer;
    int dataLen = len;
    // The frames of a larger block are collected first and the tags served once, after the last
    // frame, since a tag may span two frames.
    if (c.cmdCount() > 1) {
        assembleFrame(cmd, answer, len);
        if (!c.isTheLastCMD(cmd))
            return;
        data = c.buffData();
        dataLen = m_assembled;
    }
    for (int i = 0; i < c.tagsCount(); ++i) {
        TagNode *tag = c.tagAt(i);
        // With a block start of 100 and a unit size of 1, a tag at 104 begins at byte 4. A tag
        // before the start or behind the received bytes ends up with no usable length, which
        // deliverTag reports as an error.
        const int offset = int(qint64(tag->effectiveAddress()) - qint64(c.start)) * std::max<int>(c.unitSize, 1);
        deliverTag(c, tag, error, data + std::max(offset, 0), offset < 0 ? 0 : dataLen - offset, false);
    }
}

void ProtocolS7EthernetMonitorBase::assembleFrame(AbstractCmd *frame, const unsigned char *data, int len)
{
    // Only bytes received without a gap from the block start count, so a
    // failed frame never hands out stale bytes.
    CMDContainer *c = frame->cmdContainer();
    const qint64 rel = qint64(frame->start) - qint64(c->start);
    const qint64 pos = rel * std::max<int>(c->unitSize, 1);
    // The frame at the block start begins a new assembly and forgets the bytes of the previous
    // one.
    if (pos == 0)
        m_assembled = 0;
    // If 200 bytes are assembled, a frame at 200 extends them, but one at 400 is dropped because
    // the frame between is missing. An overlap is allowed; the later frame overwrites it.
    if (pos < 0 || pos > m_assembled || len <= 0 || pos + len > 0x100000)
        return;
    c->setBuffSize(int(pos + len));
    std::memcpy(c->buffData() + pos, data, size_t(len));
    m_assembled = int(pos + len);
}

void ProtocolS7EthernetMonitorBase::deliverItems(CMDContainer &c, const int *frameItem, const Error &callError)
{
    for (int t = 0; t < c.tagsCount(); ++t) {
        TagNode *tag = c.tagAt(t);
        if (!tag)
            continue;
        // The frame (and the frames right after it) holding the tag's bytes.
        const qint64 address = tag->effectiveAddress();
        int first = -1;
        for (int j = 0; j < c.cmdCount() && first < 0; ++j) {
            const AbstractCmd *f = c.cmdAt(j);
            if (f->area == quint32(tag->area) && address >= qint64(f->start) && address < qint64(f->start) + f->count)
                first = j;
        }
        // An address outside every frame is a planning fault and gives DeviceLayer; a frame that
        // was not sent gives DeviceRefused.
        if (first < 0 || frameItem[first] < 0) {
            Error e = first < 0 ? DeviceLayer : DeviceRefused;
            tag->update(c.operationType(), &e, true, nullptr, 0);
            continue;
        }
        Error error = callError;
        int available = 0;
        // One byte beyond the tag is gathered if available, for the string case in deliverTag.
        const int want = std::min<int>(tag->byteSize() + 1, MaxDeliveredBytes);
        qint64 next = address;
        // Continues into following frames while they join without a gap. A 4-byte tag at 98 with
        // frames 0 to 99 and 100 to 199 wants 5 bytes: 2 come from the first and 3 from the
        // second.
        for (int j = first; j < c.cmdCount() && available < want; ++j) {
            const AbstractCmd *f = c.cmdAt(j);
            if (f->area != quint32(tag->area) || qint64(f->start) > next || frameItem[j] < 0)
                break;
            const TS7DataItem &item = m_items[frameItem[j]];
            if (item.Result != 0) {
                // Called only to translate the item's result; its advice to repeat is ignored, as
                // the exchange is over.
                errorRule(item.Result, error);
                break;
            }
            const int from = int(next - qint64(f->start));
            const int n = std::min(f->count - from, want - available);
            std::memcpy(m_scratch + available, static_cast<const unsigned char *>(item.pdata) + from, size_t(n));
            available += n;
            next += n;
        }
        // A string item is followed by its buffer's zeros, as the single read's extra bytes.
        if (tag->dataType == TagType_String && available == tag->byteSize() && available < MaxDeliveredBytes)
            m_scratch[available++] = 0;
        deliverTag(c, tag, error, m_scratch, available, true);
    }
}

void ProtocolS7EthernetMonitorBase::deliverTag(const CMDContainer &c, TagNode *tag, const Error &error,
                                               const unsigned char *data, int available, bool multi)
{
    const CmdOPType op = c.operationType();
    if (!error.isOk()) {
        Error e = error;
        tag->update(op, &e, true, nullptr, 0);
        return;
    }
    Error result = error;
    const int bytes = std::max(tag->byteSize(), 0);
    if (tag->dataType == TagType_Bit) {
        const int firstBit = std::max<int>(tag->indexed ? c.bit : tag->bitOffset, 0);
        const int bits = isBitArray(tag) ? tag->count : 1;
        // Bits are counted from the lowest bit of the first byte: 10 bits from bit 3 end at bit 12
        // and need 2 bytes, so with 1 byte available the tag gets DeviceLayer.
        if (firstBit + bits > 8 * available || bits > 8 * MaxDeliveredBytes) {
            Error invalid = DeviceLayer;
            tag->update(op, &invalid, true, nullptr, 0);
            return;
        }
        unsigned char out[MaxDeliveredBytes] = {};
        // Moves the wanted bits down so that the first lands in bit 0 of the output, whatever its
        // position in the answer.
        for (int b = 0; b < bits; ++b) {
            const int at = firstBit + b;
            if ((data[at / 8] >> (at % 8)) & 1)
                out[b / 8] |= static_cast<unsigned char>(1u << (b % 8));
        }
        tag->update(op, &result, c.isForceCycle(), out, (bits + 7) / 8);
        return;
    }
    const bool headed = !isSmart() && isText(tag);
    const int extra = tag->dataType == TagType_String && !isSmart() ? (multi ? 1 : 2) : 0;
    const int take = std::min(bytes + extra, available);
    if (bytes > MaxDeliveredBytes || take < bytes) {
        Error invalid = DeviceLayer;
        tag->update(op, &invalid, true, nullptr, 0);
        return;
    }
    unsigned char *work = m_scratch + SingleBufferSize;   // past what deliverItems gathered
    // The conversions below change bytes in place, so they work on a copy; another tag may still
    // need the same answer bytes in their original order.
    std::memmove(work, data, size_t(take));
    if (headed) {
        int textBytes = 0;
        const int header = tag->dataType == TagType_String ? 2 : 4;
        if (take >= header) {
            // A string keeps its current length in the second byte. A wide string keeps a
            // character count in bytes 2 and 3, high byte first, so 00 05 means 10 bytes.
            const int current = tag->dataType == TagType_String ? work[1] : 2 * ((work[2] << 8) | work[3]);
            // The length comes from the controller and is therefore limited to the tag's size and
            // to the bytes received. A length of 20 in a 10-byte string read singly, with 12 bytes
            // taken, yields 10.
            textBytes = std::min({ current, bytes, take - header, multi ? 255 : SingleBufferSize });
            if (tag->dataType == TagType_WString) {
                // Drops an odd last byte, as characters are swapped in pairs.
                textBytes &= ~1;
                S7ValueOrder::swapPairs(work + header, textBytes);
            }
        }
        tag->update(op, &result, c.isForceCycle(), work + header, textBytes);
        return;
    }
    // Data without a header: wide text has its pairs swapped, a tag with its own byte order
    // follows that, and the rest are converted by data type.
    if (tag->dataType == TagType_WString)
        S7ValueOrder::swapPairs(work, bytes);
    else if (tag->byteOrder > 0)
        swapResultData(tag, work, work, bytes);
    else
        S7ValueOrder::convertByType(tag->dataType, work, bytes);
    tag->update(op, &result, c.isForceCycle(), work, bytes);
}

void ProtocolS7EthernetMonitorBase::writeResult(CMDContainer &c, const Error &error)
{
    for (int i = 0; i < c.tagsCount(); ++i) {
        TagNode *tag = c.tagAt(i);
        if (!tag)
            continue;
        // Text comes back in the form packCmd stored it, with header and swapped pairs, so both
        // are undone here. Numbers were converted only in the request and need no change.
        const int n = tag->copyWriteData(m_scratch, std::min<int>(tag->bufferSize(), sizeof m_scratch));
        unsigned char *data = m_scratch;
        int len = n;
        if (isText(tag) && !isSmart()) {
            const int header = tag->dataType == TagType_String ? 2 : 4;
            data += std::min(header, n);
            len = std::max(0, n - header);
        }
        if (tag->dataType == TagType_WString)
            S7ValueOrder::swapPairs(data, len);
        Error result = error;
        tag->update(CmdOP_Write, &result, c.isForceCycle(), data, len);
    }
}

bool ProtocolS7EthernetMonitorBase::packCmd(AbstractCmd *cmd, const void *writeData, int writeLen, bool)
{
    CMDContainer *c = cmd ? cmd->cmdContainer() : nullptr;
    // Without data the send size becomes 0 and the call still succeeds; singleWrite later rejects
    // such a frame before anything is sent.
    if (!c || !writeData || writeLen <= 0) {
        if (cmd)
            cmd->setSendDataSize(0);
        return true;
    }
    TagNode *first = c->tagAt(0);
    const unsigned char *data = static_cast<const unsigned char *>(writeData);
    const int frameBytes = std::min<int>(cmd->count * std::max<int>(cmd->unitSize, 1), MaxFrameBytes);
    // Blocks are planned on the caller's thread while the polling thread
    // fills m_scratch with answers: the request is built in storage of its own.
    unsigned char work[MaxFrameBytes + 2];

    // Only a text of exactly the tag's size gets a header, because capacity and length describe
    // the whole tag and not a part of it.
    if (first && isText(first) && !isSmart() && writeLen == first->byteSize() && writeLen <= MaxFrameBytes) {
        // The text goes behind the S7 header; the whole block replaces the tag's write data.
        const int size = writeLen;
        // Clears the tail behind a short text and one byte more, which is the padding when the
        // size is odd.
        std::memset(work, 0, size_t(size + 1));
        if (first->dataType == TagType_String) {
            // A 12-byte tag has room for 10 characters after the header; a text of 5 gives header
            // bytes 10 and 5. The limit of 254 keeps the capacity within the string format's
            // one-byte field.
            const int capacity = std::min(std::max(size - 2, 0), 254);
            const int length = std::min(int(strnlen(reinterpret_cast<const char *>(data), size_t(size))), capacity);
            work[0] = static_cast<unsigned char>(capacity);
            work[1] = static_cast<unsigned char>(length);
            std::memcpy(work + 2, data, size_t(length));
        } else {
            const int capacity = std::max(size - 4, 0) / 2;
            int length = 0;
            // The text ends at the first character whose two bytes are both zero; a single zero
            // byte is part of an ordinary character.
            while (length < size / 2 && (data[2 * length] != 0 || data[2 * length + 1] != 0))
                ++length;
            length = std::min(length, capacity);
            work[0] = static_cast<unsigned char>(capacity >> 8);
            work[1] = static_cast<unsigned char>(capacity);
            work[2] = static_cast<unsigned char>(length >> 8);
            work[3] = static_cast<unsigned char>(length);
            std::memcpy(work + 4, data, size_t(2 * length));
            S7ValueOrder::swapPairs(work + 4, 2 * length);
        }
        first->setWriteData(work, size);
        // Rounded up to whole words, 11 to 12 for example; the frame's count is changed along with
        // it so that count and send size agree.
        const int even = (size + 1) & ~1;
        cmd->count = quint16(even);
        cmd->setSendData(work, even);
        return true;
    }

    // Data longer than the frame is cut to the frame's size, which also keeps the copy inside the
    // work buffer.
    const int n = std::min(writeLen, frameBytes);
    std::memcpy(work, data, size_t(n));
    if (first) {
        if (first->dataType == TagType_WString) {
            // The swapped text becomes the tag's write data: the write result swaps it back.
            S7ValueOrder::swapPairs(work, n);
            first->setWriteData(work, n);
        } else if (first->byteOrder > 0)
            swapHLData(first, work, n);
        else
            S7ValueOrder::convertByType(first->dataType, work, n);
    }
    cmd->setSendData(work, n);
    return true;
}
