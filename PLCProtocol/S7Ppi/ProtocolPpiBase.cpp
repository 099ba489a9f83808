/*
 * Reads and writes controller memory with PPI telegrams: a job is sent, the station acknowledges
 * it, and the answer is then fetched by polling. makeCmd groups tags by what fits into one
 * telegram, packCmd turns a frame into a job, and transaction repeats the exchange until judge
 * settles the outcome and finish reports it. The area table behind row drives packing, checking
 * and delivery, so these steps have to agree on its layouts. m_telegram, m_work, m_answer and
 * m_assembled are shared between the steps, so one exchange has to end before the next begins.
 */
#include "ProtocolPpiBase.h"

#include "AbstractCmd.h"
#include "CMDContainer.h"
#include "PhysicalDevice.h"
#include "RuntimeUnifiedDevices.h"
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

// Template of a read job. packRead fills in station, count, area and address and recomputes the
// checksum, so those bytes only hold places here.
const unsigned char kReadJob[ProtocolPpiBase::ReadJobSize] = {
    0x68, 0x1B, 0x1B, 0x68, 0x02, 0x00, 0x6C, 0x32, 0x01, 0x03, 0x00, 0x00, 0x00, 0x00, 0x0E, 0x00, 0x00,
    0x04, 0x01, 0x12, 0x0A, 0x10, 0x02, 0x00, 0x02, 0x00, 0x00, 0x81, 0x00, 0x00, 0x00, 0xAA, 0x16
};
// Serves both forms of write: a bit write uses the whole template, while a block write takes the
// first 35 bytes and puts its own data, checksum and end byte behind them.
const unsigned char kWriteJob[ProtocolPpiBase::BitWriteSize] = {
    0x68, 0x20, 0x20, 0x68, 0x02, 0x00, 0x6C, 0x32, 0x01, 0x00, 0x00, 0x00, 0x07, 0x00, 0x0E, 0x00, 0x05, 0x05, 0x01,
    0x12, 0x0A, 0x10, 0x01, 0x00, 0x01, 0x00, 0x00, 0x81, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x01, 0x01, 0xB0, 0x16
};

// Stores the low 24 bits most significant byte first, as the address field needs: bit address 800
// becomes 00 03 20.
void put24(unsigned char *p, quint32 v)
{
    p[0] = static_cast<unsigned char>(v >> 16);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v);
}

void put16(unsigned char *p, int v)
{
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v);
}

int get16(const unsigned char *p)
{
    return (p[0] << 8) | p[1];
}

} // namespace

// Finds the row by position, area - 32, so the order of the rows is the area numbering and a row
// can't be moved or inserted freely. The high byte of the first column goes out as the area code
// and the low byte as the data block number, 0x84 and 0x01 for V. The last column is the bytes per
// element, with 0 marking timer and counter bits. An area outside 32 to 53 gives null.
const ProtocolPpiBase::AreaRow *ProtocolPpiBase::row(quint32 area)
{
    static const AreaRow rows[] = {
        { 0x8100, Kind::Bytes, 4096, 4096, 1 },        // 32 I
        { 0x8200, Kind::Bytes, 4096, 4096, 1 },        // 33 Q
        { 0x8300, Kind::Bytes, 4096, 4096, 1 },        // 34 M
        { 0x8401, Kind::Bytes, 10240, 20480, 1 },      // 35 V
        { 0x1F00, Kind::TimerValues, 256, 256, 2 },    // 36 T
        { 0x1E00, Kind::CounterValues, 256, 256, 2 },  // 37 C
        { 0x0500, Kind::Bytes, 4096, 4096, 1 },        // 38 SM
        { 0x0400, Kind::Bytes, 4096, 4096, 1 },        // 39 S
        { 0x8300, Kind::Words, 4096, 4095, 1 },        // 40 MW
        { 0x8401, Kind::Words, 10240, 20480, 1 },      // 41 VW
        { 0x0500, Kind::Words, 4096, 4095, 1 },        // 42 SMW
        { 0x0400, Kind::Words, 4096, 4095, 1 },        // 43 SW
        { 0x8300, Kind::DoubleWords, 4096, 4092, 1 },  // 44 MD
        { 0x8401, Kind::DoubleWords, 10236, 20480, 1 },// 45 VD
        { 0x0500, Kind::DoubleWords, 4096, 4092, 1 },  // 46 SMD
        { 0x0400, Kind::DoubleWords, 4096, 4092, 1 },  // 47 SD
        { 0x8100, Kind::Words, 4096, 4095, 1 },        // 48 IW
        { 0x8200, Kind::Words, 4096, 4095, 1 },        // 49 QW
        { 0x8100, Kind::DoubleWords, 4096, 4092, 1 },  // 50 ID
        { 0x8200, Kind::DoubleWords, 4096, 4092, 1 },  // 51 QD
        { 0x1F00, Kind::TimerBits, 256, 256, 0 },      // 52 T bits
        { 0x1E00, Kind::CounterBits, 256, 256, 0 },    // 53 C bits
    };
    return area >= 32 && area <= 53 ? &rows[area - 32] : nullptr;
}

ProtocolPpiBase::ProtocolPpiBase(int id, bool smart)
    : UDRuntime::BlockFrameDevice(id)
    , m_smart(smart)
{
    std::memset(m_telegram, 0, sizeof m_telegram);
    std::memset(m_work, 0, sizeof m_work);
    std::memset(m_answer, 0, sizeof m_answer);
    m_poll[0] = 0x10;
    m_poll[2] = 0x00;
    m_poll[3] = PollLow;
    m_poll[5] = 0x16;
    // Has to follow the fixed bytes, because the checksum it stores covers m_poll[3] as well.
    setPollStation(0x02);
}

ProtocolPpiBase::~ProtocolPpiBase() = default;

int ProtocolPpiBase::deviceType() const
{
    return 1;
}

// Adds the bytes from index from to index to, both included, and keeps the low 8 bits: a sum of
// 360 gives 0x68.
unsigned char ProtocolPpiBase::fcs(const unsigned char *data, int from, int to)
{
    unsigned sum = 0;
    for (int i = from; i <= to; ++i)
        sum += data[i];
    return static_cast<unsigned char>(sum);
}

// Waits through the device manager when there is one and blocks the thread otherwise. Zero and
// negative times return at once.
void ProtocolPpiBase::pause(int ms)
{
    if (ms <= 0)
        return;
    if (UDRuntime::UnifiedDevices *manager = UDRuntime::UnifiedDevices::current())
        manager->sleep(ms);
    else
        QThread::msleep(ulong(ms));
}

// Reports the same element count that packCmd clips against. A null tag or an area without a row
// is refused.
bool ProtocolPpiBase::tagPhysicalInfo(const TagNode *tag, CmdOPType, AddrTypeInfo &info) const
{
    const AreaRow *r = tag && tag->area >= 0 ? row(quint32(tag->area)) : nullptr;
    if (!r)
        return false;
    info = { 0, 0, elementCount(*r), r->unitSize };
    return true;
}

void ProtocolPpiBase::setPollStation(unsigned char station)
{
    m_poll[1] = station;
    m_poll[4] = fcs(m_poll, 1, 3);
}

// Switches the poll's control byte to its other value. The checksum covers that byte, so it is
// renewed with it.
void ProtocolPpiBase::togglePoll()
{
    m_poll[3] = m_poll[3] == PollLow ? PollHigh : PollLow;
    m_poll[4] = fcs(m_poll, 1, 3);
}

// Readdresses the poll and, if given, a job that is already packed. In the job the station byte
// and the checksum change: for the 33-byte read job these are byte 4 and byte 31, the sum of bytes
// 4 to 30. A job shorter than 7 bytes is left alone.
void ProtocolPpiBase::changeStationNum(AbstractCmd *cmd, unsigned char station)
{
    if (m_poll[1] != station)
        setPollStation(station);
    if (!cmd || cmd->sendDataSize() < 7 || cmd->sendData()[4] == station)
        return;
    unsigned char *job = cmd->sendData();
    const int size = cmd->sendDataSize();
    job[4] = station;
    job[size - 2] = fcs(job, 4, size - 3);
}

// ---------------------------------------------------------------- planning

int ProtocolPpiBase::frameCap(quint32 area, bool read)
{
    // Half the bytes of a frame (readCount units) that keep job and answer
    // inside one telegram.
    const AreaRow *r = row(area);
    if (!r)
        return MaxWriteData / 2;
    // A timer value takes 2 bytes in the block but 5 in the telegram, a counter value 3, so the
    // cap is how many such items fit. Writes hold back 4 bytes, the same limit packWrite checks.
    switch (r->kind) {
    case Kind::TimerValues: return read ? MaxAnswerData / 5 : (MaxWriteData - 4) / 5;
    case Kind::CounterValues: return read ? MaxAnswerData / 3 : (MaxWriteData - 4) / 3;
    case Kind::TimerBits: return 2;     // 32 timers of 5 bytes each
    case Kind::CounterBits: return 4;   // 64 counters of 3 bytes each
    default: return (read ? MaxAnswerData : MaxWriteData) / 2;
    }
}

bool ProtocolPpiBase::planGroup(const UDRuntime::CmdMakeInfo &info, QVector<CMDContainer *> &out, bool flag,
                                int cap)
{
    return makeCmdCapped(info, out, flag, cap);
}

// Collects the distinct frame caps of the tags and plans once for each, because makeCmdCapped
// takes one cap for a whole call. A request without tags succeeds and adds nothing.
bool ProtocolPpiBase::makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<CMDContainer *> &out, bool flag)
{
    if (!info.tags || info.tagCount <= 0)
        return true;
    const bool read = isReadOperation(info.operationType);
    // Eight slots are enough: for one direction frameCap gives at most six values, four for the
    // timer and counter kinds, one for the other areas and one for unknown areas.
    int caps[8];
    int capCount = 0;
    for (int i = 0; i < info.tagCount; ++i) {
        if (!info.tags[i])
            continue;
        const int cap = frameCap(quint32(info.tags[i]->area), read);
        if (std::find(caps, caps + capCount, cap) == caps + capCount && capCount < 8)
            caps[capCount++] = cap;
    }
    // With one cap the request goes on unchanged. If every entry was null no cap was found, and
    // half of MaxWriteData is used.
    if (capCount <= 1)
        return planGroup(info, out, flag, capCount == 1 ? caps[0] : MaxWriteData / 2);
    // Tags of each frame size are planned together, in their order.
    const int firstOwn = out.size();
    QVector<TagNode *> group;
    group.reserve(info.tagCount);
    for (int k = 0; k < capCount; ++k) {
        group.clear();
        for (int i = 0; i < info.tagCount; ++i) {
            if (info.tags[i] && frameCap(quint32(info.tags[i]->area), read) == caps[k])
                group.append(info.tags[i]);
        }
        UDRuntime::CmdMakeInfo part = info;
        part.tags = group.data();
        part.tagCount = group.size();
        if (!planGroup(part, out, flag, caps[k])) {
            // A failure undoes the earlier caps too: the containers added by this call are cut
            // from out and handed to the manager, while entries that were there before stay.
            QVector<CMDContainer *> own = out.mid(firstOwn);
            out.resize(firstOwn);
            if (UDRuntime::UnifiedDevices *manager = UDRuntime::UnifiedDevices::current())
                manager->releaseContainers(own);
            return false;
        }
    }
    return true;
}

// Widens a block that ends in a bit of a word or double word, since the bit may lie in any byte of
// that element. For bit 3 of VW10 the wanted byte is V11, so a block with start 10 and count 1
// grows to count 2.
bool ProtocolPpiBase::addTag2Container(const TagNode *tag, const UDRuntime::CmdMakeInfo &info, CMDContainer *c)
{
    if (!BlockFrameDevice::addTag2Container(tag, info, c))
        return false;
    const AreaRow *r = row(quint32(tag->area));
    if (!isReadOperation(info.operationType) || tag->dataType != TagType_Bit || !r
        || (r->kind != Kind::Words && r->kind != Kind::DoubleWords))
        return true;
    const int width = r->kind == Kind::Words ? 2 : 4;
    const qint64 end = qint64(tag->effectiveAddress()) + width;
    // count has 16 bits, so an end too far from the start leaves the count as the base class set
    // it.
    if (end > qint64(c->start) + c->count && end - qint64(c->start) <= 0xFFFF)
        c->count = quint16(end - qint64(c->start));
    return true;
}

// Checks the frame against its area and packs it as a read or a write. A count running past the
// area's end is cut: 4 elements starting at the last but one become 2. A bit write is changed to
// CmdOP_Write on the frame itself, and packWrite then recognises it by cmd->bit being 0 or more.
bool ProtocolPpiBase::packCmd(AbstractCmd *cmd, const void *writeData, int writeLen, bool)
{
    CMDContainer *c = cmd ? cmd->cmdContainer() : nullptr;
    const AreaRow *r = cmd ? row(cmd->area) : nullptr;
    if (!c || !r)
        return false;
    const int offset = int(cmd->start);
    const int elements = elementCount(*r);
    if (offset < 0 || offset >= elements)
        return false;
    const int n = std::min<int>(cmd->count, elements - offset);
    if (cmd->operationType() == CmdOP_WriteBit)
        cmd->setOperationType(CmdOP_Write);
    if (cmd->operationType() != CmdOP_Write)
        return packRead(cmd, *r, offset, n);
    if (!writeData || writeLen <= 0)
        return false;
    // The tag's byte order goes onto a copy: the caller's bytes stay as given.
    const int len = std::min(writeLen, int(sizeof m_work));
    std::memcpy(m_work, writeData, size_t(len));
    swapHLData(c->tagAt(0), m_work, len);
    return packWrite(cmd, *r, offset, n, m_work, len);
}

// Builds the 33-byte read job. Byte areas are addressed in bits and counted in bytes: 10 bytes
// from V100 give count 10 and address 800, sent as 00 03 20, and an expected answer of AnswerFrame
// + 10 bytes.
bool ProtocolPpiBase::packRead(AbstractCmd *cmd, const AreaRow &r, int offset, int n)
{
    unsigned char *job = m_telegram;
    std::memcpy(job, kReadJob, sizeof kReadJob);
    job[4] = static_cast<unsigned char>(m_stationNum & 0xFF);
    const int l = r.unitSize > 0 ? r.unitSize * n : (n + 7) / 8;
    int count = l;
    quint32 address = 8u * quint32(offset);
    switch (r.kind) {
    case Kind::TimerValues:
    case Kind::CounterValues:
    case Kind::TimerBits:
    case Kind::CounterBits:
        // Timers and counters are counted in items and addressed by their own number, so T37 has
        // address 37 and not 296.
        count = (r.kind == Kind::TimerBits || r.kind == Kind::CounterBits) ? n : l / 2;
        if (r.kind == Kind::TimerBits || r.kind == Kind::CounterBits)
            job[6] = 0x7C;
        std::memset(job + 9, 0, 4);
        job[22] = static_cast<unsigned char>(r.value >> 8);
        job[23] = static_cast<unsigned char>(r.value);
        address = quint32(offset);
        break;
    default:
        break;
    }
    job[24] = static_cast<unsigned char>(count);
    job[25] = static_cast<unsigned char>(count >> 8);
    job[26] = static_cast<unsigned char>(r.value);
    job[27] = static_cast<unsigned char>(r.value >> 8);
    put24(job + 28, address);
    // The checksum comes after all the fields it covers; a field changed later needs it computed
    // again, as changeStationNum does.
    job[31] = fcs(job, 4, 30);
    job[32] = 0x16;
    cmd->setSendData(job, ReadJobSize);
    // recvAnswer takes this length as the amount to read before it looks for the start of the
    // telegram.
    cmd->setAckLen(expectedData(cmd) + AnswerFrame);
    return true;
}

// Builds one of two jobs: a fixed-size bit write when the frame names a bit in a byte, word or
// double word area, or else a block write whose length fields follow from the data. Returns false
// for a kind or area that can't be written this way.
bool ProtocolPpiBase::packWrite(AbstractCmd *cmd, const AreaRow &r, int offset, int n, const unsigned char *data,
                                int len)
{
    unsigned char *job = m_telegram;
    const unsigned char station = static_cast<unsigned char>(m_stationNum & 0xFF);
    const int bit = cmd->bit;
    if (bit >= 0 && (r.kind == Kind::Bytes || r.kind == Kind::Words || r.kind == Kind::DoubleWords)) {
        // One bit: in a word or double word the bit counts in the panel's
        // order, so it lies in the element's bytes from the far end.
        const int width = r.kind == Kind::Words ? 2 : (r.kind == Kind::DoubleWords ? 4 : 1);
        if (bit >= 8 * width && r.kind != Kind::Bytes)
            return false;
        // For words the lowest bits are in the last byte. Bit 3 of VW10 gives byte 1, so V11.3
        // with address 91; bit 10 gives byte 0, so V10.2 with address 82.
        const int byte = r.kind == Kind::Bytes ? bit / 8 : width - 1 - bit / 8;
        std::memcpy(job, kWriteJob, sizeof kWriteJob);
        job[4] = station;
        job[26] = static_cast<unsigned char>(r.value);
        job[27] = static_cast<unsigned char>(r.value >> 8);
        put24(job + 28, 8u * quint32(offset + byte) + quint32(bit % 8));
        job[35] = data[0] & 1;
        job[36] = fcs(job, 4, 35);
        cmd->setSendData(job, BitWriteSize);
        cmd->setAckLen(WriteAnswerSize);
        return true;
    }
    const int l = r.unitSize * n;
    int dataLen = 0;   // bytes behind the data header
    // The data is put in place first. The 35 header bytes are copied in front of it further down
    // and don't reach it.
    unsigned char *payload = job + 35;
    switch (r.kind) {
    case Kind::Bytes:
    case Kind::Words:
    case Kind::DoubleWords:
        if (cmd->area >= 48)
            return false;   // inputs and outputs as words are read only
        dataLen = std::min<int>(l, MaxWriteData);
        // If the caller gives less data than the frame covers, the remaining elements are written
        // as zero.
        std::memset(payload, 0, size_t(dataLen));
        std::memcpy(payload, data, size_t(std::min(len, dataLen)));
        if (r.kind == Kind::Words)
            S7ValueOrder::swapPairs(payload, dataLen);
        else if (r.kind == Kind::DoubleWords)
            S7ValueOrder::reverseGroups(payload, dataLen, 4);
        break;
    case Kind::TimerValues:
    case Kind::CounterValues: {
        const int width = r.kind == Kind::TimerValues ? 5 : 3;
        const int items = l / 2;
        if (items * width > MaxWriteData - 4)
            return false;
        std::memset(payload, 0, size_t(items * width));
        for (int i = 0; i < items && 2 * i + 1 < len; ++i) {
            // The value fills the last two bytes of an item, high byte first: 300 comes in as 2C
            // 01 and a timer item goes out as 00 00 00 01 2C.
            payload[i * width + width - 2] = data[2 * i + 1];
            payload[i * width + width - 1] = data[2 * i];
        }
        dataLen = items * width;
        break;
    }
    default:
        return false;   // timer and counter bits are read only
    }
    std::memcpy(job, kWriteJob, 35);
    job[4] = station;
    // The length byte counts from byte 4 to the end of the data. For 4 data bytes it is 35, the
    // data part is 8 bytes with its header, the checksum lands at byte 39 and the job is 41 bytes
    // long.
    job[1] = job[2] = static_cast<unsigned char>(dataLen + 31);
    put16(job + 15, dataLen + 4);
    job[22] = 0x02;
    job[24] = static_cast<unsigned char>(dataLen);
    job[25] = 0;
    quint32 address = 8u * quint32(offset);
    if (r.kind == Kind::TimerValues || r.kind == Kind::CounterValues) {
        job[22] = static_cast<unsigned char>(r.value >> 8);
        job[24] = static_cast<unsigned char>(l / 2);
        address = quint32(offset);
    }
    job[26] = static_cast<unsigned char>(r.value);
    job[27] = static_cast<unsigned char>(r.value >> 8);
    put24(job + 28, address);
    job[31] = 0x00;
    job[32] = 0x04;
    // This length is in bits, unlike the byte count at bytes 15 and 16.
    put16(job + 33, dataLen * 8);
    job[35 + dataLen] = fcs(job, 4, 34 + dataLen);
    job[36 + dataLen] = 0x16;
    cmd->setSendData(job, dataLen + 37);
    cmd->setAckLen(WriteAnswerSize);
    return true;
}

// Gives the data bytes the answer must carry, with the count cut at the area's end just as in
// packCmd. It sets the read length in packRead and is compared in checkAnswer, so a difference
// from the packed job would reject good answers. Timer and counter bits are answered with full
// items too, so 8 timer bits mean 40 bytes. An unknown area gives 0.
int ProtocolPpiBase::expectedData(const AbstractCmd *cmd) const
{
    const AreaRow *r = row(cmd->area);
    if (!r)
        return 0;
    const int n = std::min<int>(cmd->count, std::max(0, elementCount(*r) - int(cmd->start)));
    switch (r->kind) {
    case Kind::TimerValues: return n * 5;
    case Kind::CounterValues: return n * 3;
    case Kind::TimerBits: return n * 5;
    case Kind::CounterBits: return n * 3;
    default: return r->unitSize * n;
    }
}

// ---------------------------------------------------------------- exchange

bool ProtocolPpiBase::timeLeft(const QElapsedTimer &timer) const
{
    // A time-out of zero or less still counts as 1 ms.
    return timer.elapsed() < std::max<int>(m_timeout, 1);
}

bool ProtocolPpiBase::sendJob(AbstractCmd *frame)
{
    UDRuntime::PhysicalDevice *dev = m_physicalDevice;
    if (!dev)
        return false;
    dev->setTimeout(1, m_timeout);
    pause(m_commDelay);
    // Flushed right before the write, so that leftovers of an earlier exchange aren't taken for
    // the reply to this job.
    dev->flush(3);
    return dev->write(frame->sendData(), frame->sendDataSize()) == frame->sendDataSize();
}

// Does not check for a device; it must be attached before this is called. In transaction, sendJob
// has already refused a null one.
bool ProtocolPpiBase::sendPoll()
{
    m_physicalDevice->flush(3);
    return m_physicalDevice->write(m_poll, PollSize) == PollSize;
}

// Returns the byte as 0 to 255, or -1 when none came, so 0xFF can't be confused with a failed
// read.
int ProtocolPpiBase::readByte()
{
    unsigned char byte = 0;
    return m_physicalDevice->read(&byte, 1) == 1 ? byte : -1;
}

// Collects one data telegram and returns its length. 0 means nothing usable came: silence, a lone
// acknowledgement, or no telegram start within the time-out or scan limit. -1 means there is no
// device or the buffer is missing or below 6 bytes.
int ProtocolPpiBase::recvAnswer(AbstractCmd *cmd, unsigned char *buffer, int bufferSize)
{
    UDRuntime::PhysicalDevice *dev = m_physicalDevice;
    if (!dev || !buffer || bufferSize < 6)
        return -1;
    const int size = std::min<int>(bufferSize, MaxScan);
    std::memset(buffer, 0, size_t(size));
    const int expected = std::min(cmd ? cmd->ackLen() : size, size);
    QElapsedTimer timer;
    timer.start();
    int n = 0;
    int empty = 0;
    while (n < expected && timeLeft(timer)) {
        const int r = dev->read(buffer + n, expected - n);
        if (r > 0) {
            n += r;
            if (buffer[0] == Ack)
                return 0;
            continue;
        }
        // With m_smart set, an empty read is followed by a short wait. Data doesn't reset the
        // count, so the fourth empty read of the call ends the loop; without m_smart the first one
        // does.
        if (!m_smart || ++empty >= 4)
            break;
        pause(2);
    }
    if (n > 0 && buffer[0] == Ack)
        return 0;
    if (n < 5)
        return 0;

    // Resynchronise on the start of a data telegram: 68 LE LE 68.
    int scanned = n;
    auto isStart = [&](int i) {
        return buffer[i] == 0x68 && buffer[i + 3] == 0x68 && buffer[i + 1] == buffer[i + 2];
    };
    while (!(n >= 4 && isStart(0))) {
        int drop = 1;
        // Looks for the next start that is fully in the buffer. If there is none, the last 3 bytes
        // are kept, because a start may be split there: of 10 bytes 7 are dropped.
        while (drop + 3 < n && !isStart(drop))
            ++drop;
        drop = std::min(drop, n);
        std::memmove(buffer, buffer + drop, size_t(n - drop));
        n -= drop;
        // As many new bytes as were dropped, within the time-out and the scan limit.
        int wanted = drop;
        while (wanted > 0 && scanned < MaxScan && timeLeft(timer)) {
            // Asks for no more than was dropped, so n doesn't grow past its value before the
            // search.
            const int r = dev->read(buffer + n, std::min(wanted, MaxScan - scanned));
            if (r <= 0)
                break;
            n += r;
            wanted -= r;
            scanned += r;
        }
        if (wanted > 0)
            return 0;
    }
    // The length byte leaves out the 4 start bytes, the checksum and the end byte: a length of 27
    // means 33 bytes in all.
    const int total = buffer[1] + 6;
    while (n < total && scanned < MaxScan && timeLeft(timer)) {
        const int r = dev->read(buffer + n, total - n);
        if (r <= 0)
            break;
        n += r;
        scanned += r;
    }
    // Bytes behind the telegram are cut off. One that stayed short is returned as it is and fails
    // the length check in checkAnswer.
    return std::min(n, total);
}

// Checks the answer and, for a read, moves its data to the start of the same buffer in panel form,
// with the data length in code. The telegram itself is gone after a successful read, so it can't
// be checked twice.
bool ProtocolPpiBase::checkAnswer(AbstractCmd *cmd, unsigned char *answer, int len, int *code)
{
    const int bad = m_smart ? -3 : 3;
    *code = bad;
    if (!cmd || !answer || len < 6 || len > AnswerBufferSize)
        return false;
    const unsigned char station = static_cast<unsigned char>(m_stationNum & 0xFF);
    // The answer carries the station as sender in byte 5, whereas the job carries it as receiver
    // in byte 4.
    const bool framed = answer[0] == 0x68 && answer[3] == 0x68 && answer[1] == answer[2]
        && answer[1] + 6 == len && answer[len - 1] == 0x16 && answer[5] == station
        && fcs(answer, 4, len - 3) == answer[len - 2];
    const CmdOPType op = cmd->operationType();
    if (op == CmdOP_Write || op == CmdOP_WriteBit) {
        if (!framed || len != WriteAnswerSize || answer[17] != 0 || answer[18] != 0 || answer[21] != 0xFF) {
            if (!m_smart && framed && answer[17] != 0)
                *code = answer[17];
            return false;
        }
        *code = 0;
        return true;
    }
    if (!framed || len < AnswerFrame)
        return false;
    if (answer[17] != 0 || answer[18] != 0) {
        if (!m_smart)
            *code = answer[17];
        return false;
    }
    const int lengthField = get16(answer + 23);
    // An answer without data gives code -1. With m_smart set it still returns true, which judge
    // turns into another attempt; otherwise the answer counts as bad.
    if (lengthField == 0) {
        *code = -1;
        return m_smart;
    }
    // The data must be what the job asked for, inside the telegram.
    const int expected = expectedData(cmd);
    const unsigned char transport = answer[22];
    // For these transport codes the length field counts bits: 32 stands for 4 bytes. For others it
    // is taken as bytes.
    const int bytes = (transport == 0x03 || transport == 0x04 || transport == 0x05) ? (lengthField + 7) / 8
                                                                                     : lengthField;
    if (answer[21] != 0xFF || bytes != expected || expected + AnswerFrame != len)
        return false;
    // Can't be null here: an unknown area expects 0 bytes, and a length field above 0 gives at
    // least 1, so the test above has already failed.
    const AreaRow *r = row(cmd->area);
    const unsigned char *data = answer + 25;
    int out = expected;
    switch (r->kind) {
    case Kind::TimerValues:
    case Kind::CounterValues: {
        const int width = r->kind == Kind::TimerValues ? 5 : 3;
        const int items = expected / width;
        // Safe to do in place, because 2 * i + 1 stays below the bytes still to be read from
        // offset 25 on. Low byte goes first: 00 00 00 01 2C becomes 2C 01.
        for (int i = 0; i < items; ++i) {
            const unsigned char high = data[i * width + width - 2];
            const unsigned char low = data[i * width + width - 1];
            answer[2 * i] = low;
            answer[2 * i + 1] = high;
        }
        out = 2 * items;
        break;
    }
    case Kind::TimerBits:
    case Kind::CounterBits: {
        const int width = r->kind == Kind::TimerBits ? 5 : 3;
        const int items = expected / width;
        std::memset(m_work, 0, sizeof m_work);
        for (int k = 0; k < items; ++k) {
            // The first byte of an item tells its state. Item 10 goes to bit 2 of byte 1, the
            // order in which deliverTag reads the bits back.
            if (data[k * width] != 0)
                m_work[k / 8] |= static_cast<unsigned char>(1u << (k % 8));
        }
        out = (items + 7) / 8;
        std::memcpy(answer, m_work, size_t(out));
        break;
    }
    default:
        // Source and target overlap once there are more than 25 data bytes, hence memmove.
        std::memmove(answer, data, size_t(expected));
        break;
    }
    *code = out;
    return true;
}

// Runs one frame from sending to result. Silence and empty answers are tried again with the whole
// job sent anew, while a failed send or a rejected answer ends the loop. It also ends when the
// device is stopped, and finish then reports nothing.
bool ProtocolPpiBase::transaction(AbstractCmd *frame)
{
    prepareTransaction(frame);
    Error error;
    Outcome outcome = Outcome::Stop;
    int code = 0;
    bool usedUp = false;
    for (int attempts = 0; isRuning();) {
        // The first try isn't a repeat: with m_resendCounts at 2 the job goes out up to three
        // times.
        if (attempts > m_resendCounts) {
            usedUp = true;
            break;
        }
        if (!sendJob(frame)) {
            error = Error(1, Error::NotSent);
            outcome = Outcome::Stop;
            break;
        }
        if (!waitForAck()) {
            error = Error(1, Error::NoAnswer);
            ++attempts;
            continue;
        }
        pause(m_responseDelay);
        pause(PollGapMs);
        const int len = pollForAnswer(frame);
        // A negative length ends the exchange as not sent, while 0 costs one attempt.
        if (len < 0) {
            error = Error(1, Error::NotSent);
            outcome = Outcome::Stop;
            break;
        }
        if (len == 0) {
            error = Error(1, Error::NoAnswer);
            ++attempts;
            continue;
        }
        outcome = judge(frame, len, error, code);
        if (outcome == Outcome::Retry) {
            // A bit write continues as the write of the merged word.
            attempts = error.isOk() ? 0 : attempts + 1;
            continue;
        }
        break;
    }
    return finish(frame, usedUp, outcome, error, code);
}

// Sorts an answer into done, try again or bad. code comes back as the data length, or below zero
// for an answer without data, where -1 becomes Error(2, 1). A rejected answer is not repeated,
// since the station did reply.
ProtocolPpiBase::Outcome ProtocolPpiBase::judge(AbstractCmd *frame, int len, Error &error, int &code)
{
    code = len;
    const bool ok = checkAnswer(frame, m_answer, len, &code);
    if (ok && code >= 0) {
        error = Error();
        if (frame->operationType() != CmdOP_WriteBit)
            return Outcome::Done;
        cmdResult(frame, &error, m_answer, code);
        return error.isOk() ? Outcome::Retry : Outcome::Stop;
    }
    if (ok) {
        error = Error(2, -code);
        return Outcome::Retry;
    }
    error = Error(2, 2);
    return Outcome::Bad;
}

// Reports the outcome to the device and the tags. When the attempts are used up, cmdResult is not
// called; m_usedUp tells handleCmd to mark the tags where that is needed.
bool ProtocolPpiBase::finish(AbstractCmd *frame, bool usedUp, Outcome outcome, const Error &error, int code)
{
    m_attemptError = error;
    if (!isRuning())
        return false;
    if (usedUp) {
        m_usedUp = true;
        updateError(Error(1, Error::RetriesUsedUp), nullptr);
        return false;
    }
    // A bad answer leaves the device's error state as it was and reaches the tags through
    // cmdResult alone. A good one passes an empty error here.
    if (outcome != Outcome::Bad)
        updateError(error, nullptr);
    Error result = error;
    cmdResult(frame, &result, m_answer, outcome == Outcome::Done ? code : 0);
    return outcome == Outcome::Done;
}

// Runs the frames in order and stops at the first that fails, leaving the rest unsent. Tags are
// stamped here only for a one-time command that ran out of attempts.
bool ProtocolPpiBase::handleCmd(CMDContainer &c)
{
    for (int i = 0; i < c.cmdCount(); ++i) {
        AbstractCmd *frame = c.cmdAt(i);
        if (!frame)
            continue;
        m_usedUp = false;
        if (!transaction(frame)) {
            if (m_usedUp && c.isOnceCmd() && isRuning())
                stampTags(c, c.operationType(), Error(1, Error::RetriesUsedUp));
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- results

void ProtocolPpiBase::assemble(AbstractCmd *frame, const unsigned char *data, int len)
{
    CMDContainer *c = frame->cmdContainer();
    const qint64 rel = qint64(frame->start) - qint64(c->start);
    // Position of the frame in the block in bytes. With 2-byte units a frame 10 elements in starts
    // at byte 20; with bits, one 32 in starts at byte 4.
    const qint64 pos = rel < 0 ? -1 : (c->unitSize > 0 ? rel * c->unitSize : rel / 8);
    // The first frame restarts the count even when it brought no data, so bytes of an earlier
    // block aren't counted as valid.
    if (pos == 0)
        m_assembled = 0;
    // A frame that would leave a gap is ignored, so the bytes below m_assembled are gathered
    // without holes.
    if (pos < 0 || pos > m_assembled || len <= 0)
        return;
    // The size is set before buffData is fetched, as the buffer has to cover the new end before
    // the copy.
    c->setBuffSize(int(pos + len));
    std::memcpy(c->buffData() + pos, data, size_t(len));
    m_assembled = int(pos + len);
}

// Reports a write on the container's first tag. Without m_smart the tag also gets its own write
// data back as the new value; with it, the result alone.
void ProtocolPpiBase::writeResult(CMDContainer &c, const Error &error)
{
    TagNode *tag = c.tagAt(0);
    Error e = error;
    if (m_smart) {
        tag->update(CmdOP_Write, &e, c.isForceCycle(), nullptr, 0);
    } else {
        const int n = tag->copyWriteData(m_work, std::min<int>(tag->bufferSize(), sizeof m_work));
        tag->update(CmdOP_Write, &e, c.isForceCycle(), m_work, n);
    }
}

// Passes a read on to the tags once the last frame is in. A single-frame block is delivered
// straight from the answer; with several frames each is added to the container's buffer first, and
// the tags are read from there.
void ProtocolPpiBase::readResult(AbstractCmd *cmd, CMDContainer &c, const Error &error, const unsigned char *answer,
                                 int len)
{
    const unsigned char *data = answer;
    int dataLen = len;
    if (c.cmdCount() > 1) {
        assemble(cmd, answer, len);
        data = c.buffData();
        dataLen = std::min(m_assembled, c.buffSize());
    }
    if (!c.isTheLastCMD(cmd))
        return;
    for (int i = 0; i < c.tagsCount(); ++i)
        deliverTag(c, c.tagAt(i), error, data, dataLen);
}

// Cuts one tag's value out of the block, puts it into panel order and updates the tag. A tag that
// isn't fully inside the received bytes gets a DeviceLayer error with the update forced, so a
// short or failed read doesn't pass off zeros as values.
void ProtocolPpiBase::deliverTag(const CMDContainer &c, TagNode *tag, const Error &error, const unsigned char *data,
                                 int len)
{
    const CmdOPType op = c.operationType();
    Error result = error;
    Error invalid(1, Error::DeviceLayer);
    const AreaRow *r = row(c.area);
    const int bytes = std::max(tag->byteSize(), 0);
    const int width = !r ? 1 : (r->kind == Kind::Words ? 2 : (r->kind == Kind::DoubleWords ? 4 : 1));
    auto toHost = [&](unsigned char *p, int n) {
        if (width == 2)
            S7ValueOrder::swapPairs(p, n);
        else if (width == 4)
            S7ValueOrder::reverseGroups(p, n, 4);
    };
    // The 8 spare bytes leave room to load a whole double word for a tag that is itself just one
    // bit.
    if (m_tagScratch.size() < size_t(bytes) + 8)
        m_tagScratch.resize(size_t(bytes) + 8);   // grows once to the largest tag
    std::fill(m_tagScratch.begin(), m_tagScratch.end(), 0);
    unsigned char *out = m_tagScratch.data();
    const int outSize = int(m_tagScratch.size());

    if (c.unitSize == 0) {
        // Timer and counter bits: the tag's bits from the gathered bytes.
        const qint64 firstBit = qint64(tag->effectiveAddress()) - qint64(c.start);
        // In these areas the tag's size counts bits. In a block starting at T32, T37 is bit 5 of
        // the first byte.
        const int bits = bytes;
        if (firstBit < 0 || firstBit + bits > qint64(len) * 8 || bits > 8 * outSize) {
            tag->update(op, &invalid, true, nullptr, 0);
            return;
        }
        for (int b = 0; b < bits; ++b)
            c.getBit(int(firstBit + b), out, b, data);
        tag->update(op, &result, c.isForceCycle(), out, (bits + 7) / 8);
        return;
    }
    const qint64 offset = (qint64(tag->effectiveAddress()) - qint64(c.start)) * c.unitSize;
    if (tag->dataType == TagType_Bit && tag->count <= 1) {
        // A bit of a byte, or of a word or double word in the panel's order.
        const int bit = std::max<int>(tag->indexed ? c.bit : tag->bitOffset, 0);
        // Loads the whole element, because toHost needs all its bytes to reorder them; a bit
        // beyond the first byte of a byte area extends the span, so bit 9 needs 2 bytes.
        const int span = std::max(width, bit / 8 + 1);
        if (offset < 0 || offset + span > len || span > outSize) {
            tag->update(op, &invalid, true, nullptr, 0);
            return;
        }
        std::memcpy(out, data + offset, size_t(span));
        toHost(out, span);
        // The bit is taken after reordering: a word received as 12 34 becomes 34 12, and bit 2 is
        // read from 34, giving 1.
        const unsigned char value = (out[bit / 8] >> (bit % 8)) & 1;
        tag->update(op, &result, c.isForceCycle(), &value, 1);
        return;
    }
    // Bit arrays are packed eight to a byte, so 12 bits take 2 bytes.
    const int take = tag->dataType == TagType_Bit ? (bytes + 7) / 8 : bytes;
    if (offset < 0 || offset + take > len || take > outSize) {
        tag->update(op, &invalid, true, nullptr, 0);
        return;
    }
    std::memcpy(out, data + offset, size_t(take));
    // Bit arrays keep the controller's byte order; the other types are turned word by word or
    // double word by double word, according to the area.
    if (tag->dataType != TagType_Bit)
        toHost(out, take);
    // The tag's own byte order is applied last, in place, on bytes already in the area's panel
    // order.
    swapResultData(tag, out, out, take);
    tag->update(op, &result, c.isForceCycle(), out, take);
}
