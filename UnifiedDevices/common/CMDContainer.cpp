/*
 * Stores the tags, frames and byte buffers of a planned block and tells when it is due again.
 * Planning fills the tag and frame lists and fitToPlan trims them; after that, answer bytes and
 * write bytes go through two separate buffers. Both buffers live in one heap object that bytes()
 * makes on first use, so readers test for it and the clearing methods leave it unmade. Tags and
 * frames are held as plain pointers and are not deleted here, not even by removeCmd or reset.
 */
#include "CMDContainer.h"

#include "AbstractCmd.h"

#include <algorithm>
#include <cstring>

namespace UDRuntime {

namespace {

// Null or empty input leaves the old content in place. The data must not lie inside buffer itself,
// which vector::assign does not allow.
void assignBytes(std::vector<unsigned char> &buffer, const void *data, int n)
{
    if (!data || n <= 0)
        return;
    const auto *bytes = static_cast<const unsigned char *>(data);
    buffer.assign(bytes, bytes + n);
}

unsigned char byteAt(const std::vector<unsigned char> &buffer, int i)
{
    return (i >= 0 && size_t(i) < buffer.size()) ? buffer[size_t(i)] : 0;
}

} // namespace

// Nothing is reserved up front: a project plans one container for every few
// tags, mostly with one frame and no answer buffer, so the planner sizes the
// lists to what each plan holds (reserveCmds, fitToPlan).
CMDContainer::CMDContainer() = default;

CMDContainer::~CMDContainer() = default;

void CMDContainer::init(CommunicationDevice *dev, CmdOPType op)
{
    m_commDev = dev;
    m_operationType = op;
    m_updating = true;
}

void CMDContainer::setUpdating(bool on)
{
    // Every slot is dereferenced, so slots that setCmdLstSize left null have to be filled before
    // this call.
    m_updating = on;
    for (AbstractCmd *cmd : m_cmds)
        cmd->setUpdating(on);
}

void CMDContainer::resetCycleTime()
{
    m_cycleTimer.start();
}

bool CMDContainer::isTimeToCycle() const
{
    // A container whose timer was never started is due at once. Otherwise, with a cycle of 100 ms,
    // 99 ms elapsed is too early and 100 ms is due.
    if (m_forceCycle || !m_cycleTimer.isValid())
        return true;
    // Due once its cycle has passed: a cycle of 0 is always due, so a connection
    // polled as fast as it answers is never held back by the idle pause.
    return m_cycleTimer.elapsed() >= qint64(m_cycleTime);
}

AbstractCmd *CMDContainer::cmdAt(int i) const
{
    return (i >= 0 && i < cmdCount()) ? m_cmds[i] : nullptr;
}

void CMDContainer::addCmd(AbstractCmd *cmd)
{
    if (cmd)
        m_cmds.push_back(cmd);
}

int CMDContainer::addCmdFromContainer(const CMDContainer &other)
{
    // Copies pointers, so afterwards both containers refer to the same frame objects.
    m_cmds.append(other.m_cmds.constData(), other.m_cmds.size());
    return other.cmdCount();
}

void CMDContainer::reserveCmds(int n)
{
    m_cmds.reserve(std::max(n, 1));
}

void CMDContainer::fitToPlan(int answerBytes)
{
    m_tags.shrink_to_fit();
    m_cmds.squeeze();
    // Reserving changes the capacity and not the size: buffSize() stays as it was until data is
    // stored. With 0 bytes wanted, no buffer object is made.
    if (answerBytes > 0)
        bytes().answer.reserve(size_t(answerBytes));
}

CMDContainer::Bytes &CMDContainer::bytes()
{
    if (!m_bytes)
        m_bytes = std::make_unique<Bytes>();
    return *m_bytes;
}

void CMDContainer::buffClear()
{
    if (m_bytes)
        m_bytes->answer.clear();
}

void CMDContainer::buffClearTags()
{
    if (m_bytes)
        m_bytes->tags.clear();
}

void CMDContainer::removeCmd()
{
    if (!m_cmds.isEmpty())
        m_cmds.removeLast();
}

void CMDContainer::setCmdLstSize(int n)
{
    const int before = m_cmds.size();
    // The resize may leave new pointer slots unset, hence the loop: growing from 2 to 5 nulls
    // slots 2, 3 and 4.
    m_cmds.resize(std::max(n, 0));
    for (int i = before; i < m_cmds.size(); ++i)
        m_cmds[i] = nullptr;
}

bool CMDContainer::isTheLastCMD(const AbstractCmd *cmd) const
{
    return !m_cmds.isEmpty() && m_cmds.last() == cmd;
}

TagNode *CMDContainer::tagAt(int i) const
{
    return (i >= 0 && i < tagsCount()) ? m_tags[size_t(i)] : nullptr;
}

void CMDContainer::addTag(TagNode *tag)
{
    m_tags.push_back(tag);
}

void CMDContainer::addTagFromContainer(const CMDContainer &other)
{
    m_tags.insert(m_tags.end(), other.m_tags.begin(), other.m_tags.end());
}

unsigned char CMDContainer::buffDataAt(int i) const
{
    // A result of 0 can be a stored zero as well as an index outside the buffer.
    return m_bytes ? byteAt(m_bytes->answer, i) : 0;
}

void CMDContainer::setBuff(const void *data, int n)
{
    if (data && n > 0)
        assignBytes(bytes().answer, data, n);
}

void CMDContainer::setBuffSize(int n)
{
    // Growth is filled with zeros and a negative size counts as 0. Asking for 0 on a container
    // without buffers allocates nothing.
    if (n > 0 || m_bytes)
        bytes().answer.resize(size_t(std::max(n, 0)));
}

unsigned char CMDContainer::buffDataAtTags(int i) const
{
    return m_bytes ? byteAt(m_bytes->tags, i) : 0;
}

void CMDContainer::setBuffTags(const void *data, int n)
{
    if (data && n > 0)
        assignBytes(bytes().tags, data, n);
}

void CMDContainer::setBuffSizeTags(int n)
{
    if (n > 0 || m_bytes)
        bytes().tags.resize(size_t(std::max(n, 0)));
}

void CMDContainer::push_backBuffTags(const void *data, int n)
{
    if (!data || n <= 0)
        return;
    const auto *in = static_cast<const unsigned char *>(data);
    bytes().tags.insert(bytes().tags.end(), in, in + n);
}

// Bits count from the lowest bit of byte 0, so bitIndex 10 is bit 2 of byte 1. A given src is not
// range-checked here, so it must reach that byte.
int CMDContainer::getBit(int bitIndex, quint8 *out, int outBit, const quint8 *src) const
{
    if (bitIndex < 0)
        return 0;
    const int byteIndex = bitIndex / 8;
    if (!src && byteIndex >= buffSize())
        return 0;
    const quint8 byte = src ? src[byteIndex] : buffData()[byteIndex];
    const int value = (byte >> (bitIndex % 8)) & 1;
    // Set bits are ORed in and a 0 bit clears nothing, so out must start zeroed for an exact copy.
    if (out && value && outBit >= 0)
        out[outBit / 8] |= quint8(1u << (outBit % 8));
    return value;
}

bool CMDContainer::equal(const CMDContainer &other) const
{
    // Tags are compared by pointer and in order. Frames, buffers, priority and cycle time are left
    // out, so equal containers can still carry different write data.
    return m_commDev == other.m_commDev && start == other.start && area == other.area
        && unitSize == other.unitSize && count == other.count && bit == other.bit
        && m_operationType == other.m_operationType && m_tags == other.m_tags;
}

bool CMDContainer::updateCmdList(const CMDContainer &other)
{
    // Frames are paired by index, so a different count is refused before anything is changed.
    if (m_cmds.size() != other.m_cmds.size())
        return false;
    for (int i = 0; i < m_cmds.size(); ++i) {
        const AbstractCmd *from = other.m_cmds[i];
        AbstractCmd *to = m_cmds[i];
        if (!from || !to)
            continue;
        to->setSendData(from->sendData(), from->sendDataSize());
        to->setAckLen(from->ackLen());
    }
    // The write bytes must match the frames just copied, so a source without buffers empties this
    // one instead of leaving old data behind.
    if (other.m_bytes)
        bytes().tags = other.m_bytes->tags;
    else
        buffClearTags();
    return true;
}

// Device, connection, priority and cycle settings survive, as does a running cycle timer, so a
// reused container needs them set anew where they differ.
void CMDContainer::reset()
{
    // clear() keeps the vectors' capacity: a reused container plans without allocating.
    buffClear();
    m_tags.clear();
    m_cmds.clear();
    buffClearTags();
    appendedTag = nullptr;
    itemTags.clear();
    m_queued = false;
    m_relatedIndexTag = false;
    m_indexTagOffset = 0;
    AbstractTag::reset();
}

} // namespace UDRuntime
