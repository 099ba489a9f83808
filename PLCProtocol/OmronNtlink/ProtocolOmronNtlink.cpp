/*
 * Reads and writes controller words over a serial NT Link in binary frames closed by a 16-bit sum.
 * Planning puts suitable read tags into one list per port and leaves the others to ordinary
 * blocks. At run time exchange sends a frame, repeats it on failure and passes the outcome to
 * cmdResult, which parts list answers from block answers. The port table and the failure counter
 * are shared by all devices of this class, the table under one lock. Any failure that may have
 * cost the controller its list marks the definition frame, so that it is sent again.
 */
#include "ProtocolOmronNtlink.h"

#include "AbstractCmd.h"
#include "CMDContainer.h"
#include "NtLinkPDU.h"
#include "PhysicalDevice.h"
#include "RuntimeUnifiedDevices.h"
#include "TagNode.h"
#include "UtilsHelper.h"
#include "ZLinkCmd.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

using UDRuntime::AbstractCmd;
using UDRuntime::CMDContainer;
using UDRuntime::Error;
using UDRuntime::TagNode;

namespace {

// An area's first word in the controller's own numbering and how many words it has.
struct NtArea
{
    int protocolStart;
    int elements;
};

const NtArea kAreas[] = {
    { 50152, 4096 },   // 36
    { 55296, 512 },    // 37
    { 47168, 960 },    // 38
    { 56832, 512 },    // 39
    { 57344, 4096 },   // 40
    { 65536, 32768 },  // 41
    { 49152, 6144 },   // 42
    { 61440, 4096 },   // 43
};

// The rows are indexed by area code less 36 and must stay in that order; other codes give null.
const NtArea *areaOf(int area)
{
    return area >= 36 && area <= 43 ? &kAreas[area - 36] : nullptr;
}

enum : int { DamagedCode = 16, RefusalCode = 0xC7, Definition = 0xC0, WriteWords = 0xC5 };

// The read-list frame each port reads its list with, and the device that
// planned it. Ports plan on their own polling threads: one lock for all.
struct PortEntry
{
    const ProtocolOmronNtlink *device = nullptr;
    ZLinkCmd *readList = nullptr;
};

// A function's static is built on first use, so the lock and the table exist whenever a device
// first needs them.
std::mutex &portLock()
{
    static std::mutex lock;
    return lock;
}

std::map<int, PortEntry> &portTable()
{
    static std::map<int, PortEntry> table;
    return table;
}

// One count for all devices and ports: a failure on one port adds to it, and a success on another
// clears it.
std::atomic<int> &failures()
{
    static std::atomic<int> count{ 0 };
    return count;
}

// The frame is still that device's read-list, not a pooled frame reused
// by another plan.
bool isLive(const PortEntry &e)
{
    const CMDContainer *c = e.readList ? e.readList->cmdContainer() : nullptr;
    return c && c->commDev() == e.device && c->cmdCount() == 2 && c->cmdAt(1) == e.readList && e.readList->updating;
}

// Adds two bytes after the first len, so the buffer needs that much room. The sum keeps its low 16
// bits.
int appendSum(unsigned char *frame, int len)
{
    unsigned sum = 0;
    for (int i = 0; i < len; ++i)
        sum += frame[i];
    frame[len] = quint8(sum >> 8);
    frame[len + 1] = quint8(sum);
    return len + 2;
}

// Three bytes, high byte first: 65636 is 0x010064 and goes out as 01 00 64.
unsigned char *putAddress(unsigned char *p, int address)
{
    *p++ = quint8(address >> 16);
    *p++ = quint8(address >> 8);
    *p++ = quint8(address);
    return p;
}

void swapPairs(unsigned char *data, int len)
{
    for (int i = 0; i + 1 < len; i += 2)
        std::swap(data[i], data[i + 1]);
}

bool isLinkCmd(const AbstractCmd *cmd)
{
    return cmd && cmd->cmdType() == ZLinkCmd::LinkCmdType;
}

} // namespace

ProtocolOmronNtlink::ProtocolOmronNtlink(int id)
    : UDRuntime::BlockFrameDevice(id)
{
    std::memset(m_frame, 0, sizeof m_frame);
    std::memset(m_data, 0, sizeof m_data);
    std::memset(m_answer, 0, sizeof m_answer);
    std::memset(m_lastAnswer, 0, sizeof m_lastAnswer);
    const QString file = logPath();
    QDir().mkpath(QFileInfo(file).absolutePath());
    // The log is cleared whenever a device is created, before m_log is given the file name.
    QFile::remove(file);
    m_log.setFileName(file);
    m_log.setLevelName(0, "Log");
    m_log.setLevel(0);
}

ProtocolOmronNtlink::~ProtocolOmronNtlink()
{
    // The entries point to this device, so they must go before it does; otherwise the port would
    // still name it as the owner of its list.
    std::lock_guard<std::mutex> lock(portLock());
    auto &table = portTable();
    for (auto it = table.begin(); it != table.end();) {
        if (it->second.device == this)
            it = table.erase(it);
        else
            ++it;
    }
}

QString ProtocolOmronNtlink::logPath()
{
    return UtilsHelper::boardPath(QStringLiteral("/home/velantra/default/logs/ProtocolNtlinkLog.txt"));
}

bool ProtocolOmronNtlink::tagPhysicalInfo(const TagNode *tag, CmdOPType, AddrTypeInfo &info) const
{
    const NtArea *a = tag ? areaOf(tag->area) : nullptr;
    if (!a)
        return false;
    info.hmiStart = 0;
    info.protocolStart = a->protocolStart;
    info.elementCount = a->elements;
    info.unitSize = 2;
    return true;
}

int ProtocolOmronNtlink::deviceType() const
{
    return 1;
}

int ProtocolOmronNtlink::protocolId() const
{
    return 80;
}

bool ProtocolOmronNtlink::linkAddressInfo(const TagNode *tag, LinkAddressInfo *info) const
{
    return standardLinkAddressInfo(*this, tag, info);
}

// "COM3" gives 3. A missing line or a name that is no number gives 0, so all such devices share
// the table entry 0.
int ProtocolOmronNtlink::portNumber() const
{
    const UDRuntime::PhysicalDevice *line = physicalDevice();
    if (!line)
        return 0;
    QByteArray name = line->shortName();
    if (name.startsWith("COM"))
        name.remove(0, 3);
    bool ok = false;
    const int port = name.toInt(&ok);
    return ok ? port : 0;
}

bool ProtocolOmronNtlink::portHasList(int port)
{
    // A stale entry counts as no list, so the port can be given a new one without cleaning the
    // table first.
    std::lock_guard<std::mutex> lock(portLock());
    const auto it = portTable().find(port);
    return it != portTable().end() && isLive(it->second);
}

void ProtocolOmronNtlink::registerReadList(ZLinkCmd *cmd)
{
    // The lock is not recursive: nothing called while it is held may take it again. portNumber
    // does not.
    std::lock_guard<std::mutex> lock(portLock());
    portTable()[portNumber()] = PortEntry{ this, cmd };
}

int ProtocolOmronNtlink::failureCount()
{
    return failures().load();
}

void ProtocolOmronNtlink::resetFailureCount()
{
    failures().store(0);
}

bool ProtocolOmronNtlink::listable(const TagNode *tag) const
{
    // One list entry reads one word: a one-word tag or a bit of a word.
    LinkAddressInfo where;
    if (!tag || tag->indexed || !linkAddressInfo(tag, &where) || where.unitSize != 2)
        return false;
    // A bit qualifies by its position within the word, whatever its byte size; other tags must be
    // exactly two bytes.
    const bool bitOfWord = tag->bitOffset >= 0 && tag->bitOffset < 16 && tag->dataType == TagType_Bit
                           && tag->arrayCount <= 1;
    return bitOfWord || tag->byteSize() == 2;
}

// Plans a read in two parts: first the port's list, then blocks for the tags the list did not
// take. Writes, single tags and ports that already have a live list go to blocks alone.
bool ProtocolOmronNtlink::makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<CMDContainer *> &out, bool flag)
{
    // m_rest and the two count limits are members that change during planning, so two plans must
    // not overlap.
    const std::lock_guard<std::mutex> plan(m_planLock);
    UDRuntime::CmdMakeInfo rest = info;
    m_rest.clear();
    const bool canList = info.operationType == CmdOP_Read && info.tagCount >= 2 && info.tags
                         && !portHasList(portNumber());
    int listAt = -1;
    if (canList) {
        std::vector<TagNode *> order;
        order.reserve(size_t(info.tagCount));
        // Walking backwards and then sorting stably is what puts the later of two tags with equal
        // cycles first.
        for (int i = info.tagCount - 1; i >= 0; --i) {
            if (info.tags[i])
                order.push_back(info.tags[i]);
        }
        // Fastest cycles first; within one, the most recently listed first.
        std::stable_sort(order.begin(), order.end(),
                         [](const TagNode *a, const TagNode *b) { return a->cycleTime < b->cycleTime; });
        NtLinkPDU pdu(this);
        for (TagNode *tag : order) {
            // A tag that does not suit, or finds the list full, is kept for the blocks. With 130
            // suitable tags, 126 are listed and 4 remain.
            if (!listable(tag) || !pdu.addWordTag(tag, tag->byteSize()))
                m_rest.push_back(tag);
        }
        if (!pdu.isEmpty()) {
            CMDContainer *c = pdu.makeContainer(*this);
            if (!c)
                return false;
            out.append(c);
            listAt = out.size() - 1;
            // The read-list is frame 1 because makeContainer adds the definition before it.
            registerReadList(static_cast<ZLinkCmd *>(c->cmdAt(1)));
        }
        // rest now points into m_rest, which must not grow until the base class has finished
        // planning.
        rest.tags = m_rest.data();
        rest.tagCount = int(m_rest.size());
    }
    if (rest.tagCount <= 0)
        return true;
    // The limits are lowered just for this call, since packCmd refuses blocks above MaxWords, and
    // are put back whether planning succeeds or not.
    const quint16 readCount = m_readCount;
    const quint16 writeCount = m_writeCount;
    m_readCount = quint16(std::min<int>(m_readCount, MaxWords));
    m_writeCount = quint16(std::min<int>(m_writeCount, MaxWords));
    const bool planned = BlockFrameDevice::makeCmd(rest, out, flag);
    m_readCount = readCount;
    m_writeCount = writeCount;
    if (!planned && listAt >= 0) {
        // No half plan: the list goes back with the blocks.
        CMDContainer *list = out.at(listAt);
        out.remove(listAt);
        if (UDRuntime::UnifiedDevices *manager = UDRuntime::UnifiedDevices::current())
            manager->releaseContainer(list);
    }
    return planned;
}

bool ProtocolOmronNtlink::packCmd(AbstractCmd *cmd, const void *writeData, int writeLen, bool)
{
    CMDContainer *c = cmd ? cmd->cmdContainer() : nullptr;
    const NtArea *a = cmd ? areaOf(int(cmd->area)) : nullptr;
    if (!c || !a || c->tagsCount() == 0 || !c->tagAt(0) || int(cmd->start) >= a->elements)
        return false;
    // A block is cut at the end of its area: in area 37, start 510 with count 4 leaves 2 words.
    const int words = std::min<int>(cmd->count, a->elements - int(cmd->start));
    if (words <= 0 || words > MaxWords)
        return false;
    const int address = int(cmd->start) + a->protocolStart;
    const auto *data = static_cast<const unsigned char *>(writeData);
    unsigned char *p = m_frame;
    m_lastStation = m_stationNum;
    switch (cmd->operationType()) {
    case CmdOP_WriteBit: {
        // The controller sets or clears the one bit itself.
        if (cmd->bit < 0 || cmd->bit > 15)
            return false;
        // Missing data counts as zero and clears the bit.
        const bool on = data && writeLen > 0 && data[0] != 0;
        // From here on the command is a write: the answer length below and the test in checkAnswer
        // both go by this. The length byte 7 stands for three address bytes, the state, the bit
        // number and two sum bytes.
        cmd->setOperationType(CmdOP_Write);
        *p++ = 0xC4;
        *p++ = 0x00;
        *p++ = 0x07;
        p = putAddress(p, address);
        *p++ = on ? 0x80 : 0x00;
        *p++ = quint8(cmd->bit);
        break;
    }
    case CmdOP_Write: {
        if (!data || writeLen <= 0)
            return false;
        const int bytes = 2 * words;
        // Write data shorter than the block is filled up with zeros.
        std::memset(m_data, 0, size_t(bytes));
        std::memcpy(m_data, data, size_t(std::min(bytes, writeLen)));
        swapHLData(c->tagAt(0), m_data, bytes);
        // The line carries the high byte first. The length byte adds 5 for address and sum, so 10
        // words give 25.
        swapPairs(m_data, bytes);
        *p++ = WriteWords;
        *p++ = 0x00;
        *p++ = quint8(bytes + 5);
        p = putAddress(p, address);
        std::memcpy(p, m_data, size_t(bytes));
        p += bytes;
        break;
    }
    // Anything that is not a write is a read. Its size is given in bytes, so 10 words are asked
    // for as 20.
    default:
        *p++ = 0xC3;
        *p++ = 0x00;
        *p++ = 0x06;
        p = putAddress(p, address);
        *p++ = quint8(2 * words);
        break;
    }
    const int n = appendSum(m_frame, int(p - m_frame));
    cmd->setSendData(m_frame, n);
    cmd->setAckLen(cmd->operationType() == CmdOP_Write ? AnswerOverhead : AnswerOverhead + 2 * words);
    return true;
}

// Gathers pieces until the expected length is there. The first empty or failed read ends it, and
// the shorter count then fails the length test in checkAnswer.
int ProtocolOmronNtlink::recvAnswer(AbstractCmd *cmd, unsigned char *buffer, int bufferSize)
{
    UDRuntime::PhysicalDevice *line = physicalDevice();
    if (!line || !buffer || bufferSize <= 0)
        return -1;
    const int want = std::min(cmd && cmd->ackLen() > 0 ? cmd->ackLen() : bufferSize, bufferSize);
    int n = 0;
    while (n < want) {
        const int got = line->read(buffer + n, want - n);
        if (got <= 0)
            break;
        n += got;
    }
    return n;
}

// Returns false for an answer that is damaged or not this request's. True with a negative code is
// a refusal; true otherwise gives the number of data bytes now at the start of the buffer.
bool ProtocolOmronNtlink::checkAnswer(AbstractCmd *cmd, unsigned char *answer, int len, int *code)
{
    if (!cmd || !answer || !code || cmd->sendDataSize() < 1)
        return false;
    const quint8 request = cmd->sendDataAt(0);
    const bool write = cmd->operationType() == CmdOP_Write;
    // This comes before the length test because a refusal is recognised by its first byte alone
    // and need not be a full frame.
    if (write && request == WriteWords && len > 0 && answer[0] == RefusalCode) {
        *code = -RefusalCode;
        return true;
    }
    // Byte 1 is the high byte of a length no answer reaches.
    if (len < AnswerOverhead || answer[1] != 0 || answer[2] < 2 || answer[2] + 3 != len) {
        *code = 0;
        return false;
    }
    // The sum covers everything but its own two bytes. Byte 2 counts data and sum, so 10 words
    // give 22 and an answer of 25 bytes.
    unsigned sum = 0;
    for (int i = 0; i < len - 2; ++i)
        sum += answer[i];
    if (quint16(sum) != quint16(answer[len - 2] << 8 | answer[len - 1])) {
        *code = 1;
        return false;
    }
    // Only this request's answer: its code with bit 7 cleared, or less 0x70.
    if (answer[0] != quint8(request ^ 0x80) && answer[0] != quint8(request - 0x70)) {
        *code = 0;
        // For a read sent with 0xC3, the codes 0x43 and 0x53 pass and all others end here.
        return false;
    }
    if (write || request == Definition) {
        *code = 0;
        return true;
    }
    if (len != cmd->ackLen()) {
        *code = 0;
        return false;
    }
    const int data = len - AnswerOverhead;
    // Source and target overlap, so memmove is needed and memcpy would not do.
    std::memmove(answer, answer + 3, size_t(data));
    // Block data is turned to low byte first. List data stays as received, because
    // parseNtLinkAnswer joins each word high byte first.
    if (!isLinkCmd(cmd))
        swapPairs(answer, data);
    *code = data;
    return true;
}

void ProtocolOmronNtlink::logBytes(const char *title, const unsigned char *data, int len)
{
    m_log.logDataBuf(title, data, std::max(len, 0));
}

// Marks frame 0 of a container as due, which for a list is its definition.
void ProtocolOmronNtlink::markDefinition(CMDContainer &c)
{
    if (c.cmdCount() > 0 && c.cmdAt(0))
        c.cmdAt(0)->setUpdating(true);
}

// Sends one frame until a good answer comes or the tries are used up, then reports the result
// once. Stopping the device ends it early, and in that case no result is passed on.
bool ProtocolOmronNtlink::exchange(AbstractCmd *cmd)
{
    CMDContainer *c = cmd ? cmd->cmdContainer() : nullptr;
    UDRuntime::PhysicalDevice *line = m_physicalDevice;
    if (!c || !line)
        return false;
    std::memset(m_answer, 0, sizeof m_answer);
    changeStationNum(cmd, quint8(m_stationNum & 0xFF));
    const bool link = isLinkCmd(cmd);
    Error error;
    int code = 0;
    bool done = false;
    // The first try comes on top of the resends: m_resendCounts of 3 gives 4 tries.
    for (int attempt = 0; attempt <= m_resendCounts && !done; ++attempt) {
        if (!isRuning())
            return false;
        line->setTimeout(1, m_timeout);
        if (cmd->sendDataSize() <= 0) {
            logBytes("0==nsendDataSize", cmd->sendData(), 1);
            return false;
        }
        // n goes in as the length wanted and comes back as the length received, so it is set anew
        // for each try.
        int n = std::min(cmd->ackLen(), int(AnswerBufferSize));
        const int sent = line->writeAndRead(cmd->sendData(), cmd->sendDataSize(), m_answer, &n, m_commDelay);
        if (sent == 0 || n <= 0) {
            logBytes("ProtocolOmronNtlink dwLen <=0 W", cmd->sendData(), cmd->sendDataSize());
            logBytes("ProtocolOmronNtlink dwLen <=0 R", m_lastAnswer, m_lastAnswerLen);
            // Kind 1: a dead line must not look like a controller that answers.
            error = Error(1, Error::NoAnswer);
            if (link)
                markDefinition(*c);
            continue;
        }
        n = std::min(n, int(AnswerBufferSize));
        // Copied before the check, as checkAnswer moves the data within m_answer. The copy is what
        // the log shows when a later try stays silent.
        std::memcpy(m_lastAnswer, m_answer, size_t(n));
        m_lastAnswerLen = n;
        code = n;
        const bool ok = checkAnswer(cmd, m_answer, n, &code);
        // A refusal is tried again as well, but the list is not marked for it: the line and the
        // frame were sound.
        if (ok && code < 0) {
            error = Error(2, -code);
            continue;
        }
        if (!ok) {
            if (link)
                markDefinition(*c);
            error = Error(2, DamagedCode);
            continue;
        }
        // Clears what an earlier failed try left, so a late success is reported as one.
        error = Error();
        done = true;
    }
    if (!isRuning())
        return done;
    if (!done) {
        // Failed exchanges are counted here, not single tries. With m_resendCounts of 3, the
        // fourth without a success in between closes the line.
        const int failed = ++failures();
        if (failed >= m_resendCounts + 1) {
            // The line keeps failing: the polling side reopens the port and
            // the probe links up again; the list is defined anew.
            {
                // Held just for the table lookup and the mark, and released before the line is
                // closed.
                std::lock_guard<std::mutex> lock(portLock());
                const auto it = portTable().find(portNumber());
                if (it != portTable().end() && isLive(it->second) && it->second.readList->cmdContainer())
                    markDefinition(*it->second.readList->cmdContainer());
            }
            m_log.log(0, "%s", "===================================================================phyDriver->close()");
            line->close();
            failures().store(0);
            error = Error(1, Error::RetriesUsedUp);
        }
        if (link)
            markDefinition(*c);
        updateError(error, nullptr);
        // cmdResult takes a pointer it may write through, so it gets a copy.
        Error stamped = error;
        cmdResult(cmd, &stamped, nullptr, 0);
        return false;
    }
    failures().store(0);
    // The answer to a definition has no words to store, so a sound one is success in itself.
    if (link && cmd->ackLen() <= AnswerOverhead)
        return true;
    updateError(error, nullptr);
    // code is the number of data bytes checkAnswer left at the start of m_answer.
    cmdResult(cmd, &error, m_answer, code);
    return true;
}

bool ProtocolOmronNtlink::handleCmd(CMDContainer &container)
{
    return handleSerialLink(*this, container, [this](AbstractCmd *cmd) { return exchange(cmd); });
}

// Block answers go the base class's way. List answers are spread over their tags here, and whether
// that worked decides how the definition is settled.
void ProtocolOmronNtlink::cmdResult(AbstractCmd *cmd, Error *error, unsigned char *answer, int answerLen)
{
    if (!isLinkCmd(cmd)) {
        BlockFrameDevice::cmdResult(cmd, error, answer, answerLen);
        return;
    }
    CMDContainer *c = cmd->cmdContainer();
    if (!c)
        return;
    const Error result = error ? *error : Error();
    const bool parsed = linkAnswerUsable(cmd, result.code) && parseNtLinkAnswer(cmd, result, answer, answerLen);
    // Once the device is stopping, the definition's state is left as it is.
    if (isRuning())
        settleDefinition(*c, parsed);
}

// Hands word i of the answer to tag i. On an error the tags are stamped with it; a wrong length
// leaves them untouched and returns false.
bool ProtocolOmronNtlink::parseNtLinkAnswer(AbstractCmd *cmd, const Error &error, const unsigned char *data, int len)
{
    CMDContainer *c = cmd ? cmd->cmdContainer() : nullptr;
    if (!c)
        return false;
    const CmdOPType op = c->operationType();
    if (!error.isOk() || !data || len <= 0) {
        // No data without an error still has to reach the tags as a failure, so an error is made
        // up for it.
        const Error stamp = error.isOk() ? Error(1, Error::RetriesUsedUp) : error;
        stampTags(*c, op, stamp);
        return false;
    }
    // One word a tag, exactly as many as listed.
    if (len != 2 * c->tagsCount())
        return false;
    for (int i = 0; i < c->tagsCount(); ++i) {
        TagNode *tag = c->tagAt(i);
        // An empty slot still uses up its word, so the tags after it keep their places.
        if (!tag)
            continue;
        // The bytes 0x12, 0x34 make 0x1234. A bit tag with offset 2 then gets 1, and a word tag
        // gets 0x34, 0x12, low byte first.
        const quint16 word = quint16(data[2 * i] << 8 | data[2 * i + 1]);
        Error ok;
        if (tag->dataType == TagType_Bit) {
            const quint8 bit = quint8((word >> (tag->bitOffset & 15)) & 1);
            tag->update(op, &ok, c->isForceCycle(), &bit, 1);
        } else {
            const unsigned char host[2] = { quint8(word), quint8(word >> 8) };
            tag->update(op, &ok, c->isForceCycle(), host, 2);
        }
    }
    return true;
}
