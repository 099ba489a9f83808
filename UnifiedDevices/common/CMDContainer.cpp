#include "CMDContainer.h"

#include "AbstractCmd.h"

#include <algorithm>
#include <cstring>

namespace UDRuntime {

namespace {

// Room taken at construction, so that a pooled container's first cycles add
// nothing. A project plans one container for every few tags, mostly with one
// frame: larger reserves would cost more heap than the tags themselves.
constexpr size_t InlineBytes = 16;
constexpr size_t InlineTags = 4;
constexpr size_t InlineFrames = 2;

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

CMDContainer::CMDContainer()
{
    m_buff.reserve(InlineBytes);
    m_buffTags.reserve(InlineBytes);
    m_tags.reserve(InlineTags);
    m_cmds.reserve(InlineFrames);
}

CMDContainer::~CMDContainer() = default;

void CMDContainer::init(CommunicationDevice *dev, CmdOPType op)
{
    m_commDev = dev;
    m_operationType = op;
    m_updating = true;
}

void CMDContainer::setUpdating(bool on)
{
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
    if (m_forceCycle || !m_cycleTimer.isValid())
        return true;
    // Due once its cycle has passed: a cycle of 0 is always due, so a connection
    // polled as fast as it answers is never held back by the idle pause.
    return m_cycleTimer.elapsed() >= qint64(m_cycleTime);
}

AbstractCmd *CMDContainer::cmdAt(int i) const
{
    return (i >= 0 && i < cmdCount()) ? m_cmds[size_t(i)] : nullptr;
}

void CMDContainer::addCmd(AbstractCmd *cmd)
{
    if (cmd)
        m_cmds.push_back(cmd);
}

int CMDContainer::addCmdFromContainer(const CMDContainer &other)
{
    m_cmds.insert(m_cmds.end(), other.m_cmds.begin(), other.m_cmds.end());
    return other.cmdCount();
}

void CMDContainer::removeCmd()
{
    if (!m_cmds.empty())
        m_cmds.pop_back();
}

void CMDContainer::setCmdLstSize(int n)
{
    m_cmds.resize(size_t(std::max(n, 0)), nullptr);
}

bool CMDContainer::isTheLastCMD(const AbstractCmd *cmd) const
{
    return !m_cmds.empty() && m_cmds.back() == cmd;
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
    return byteAt(m_buff, i);
}

void CMDContainer::setBuff(const void *data, int n)
{
    assignBytes(m_buff, data, n);
}

void CMDContainer::setBuffSize(int n)
{
    m_buff.resize(size_t(std::max(n, 0)));
}

unsigned char CMDContainer::buffDataAtTags(int i) const
{
    return byteAt(m_buffTags, i);
}

void CMDContainer::setBuffTags(const void *data, int n)
{
    assignBytes(m_buffTags, data, n);
}

void CMDContainer::setBuffSizeTags(int n)
{
    m_buffTags.resize(size_t(std::max(n, 0)));
}

void CMDContainer::push_backBuffTags(const void *data, int n)
{
    if (!data || n <= 0)
        return;
    const auto *bytes = static_cast<const unsigned char *>(data);
    m_buffTags.insert(m_buffTags.end(), bytes, bytes + n);
}

int CMDContainer::getBit(int bitIndex, quint8 *out, int outBit, const quint8 *src) const
{
    if (bitIndex < 0)
        return 0;
    const int byteIndex = bitIndex / 8;
    if (!src && size_t(byteIndex) >= m_buff.size())
        return 0;
    const quint8 byte = src ? src[byteIndex] : m_buff[size_t(byteIndex)];
    const int value = (byte >> (bitIndex % 8)) & 1;
    if (out && value && outBit >= 0)
        out[outBit / 8] |= quint8(1u << (outBit % 8));
    return value;
}

bool CMDContainer::equal(const CMDContainer &other) const
{
    return m_commDev == other.m_commDev && start == other.start && area == other.area
        && unitSize == other.unitSize && count == other.count && bit == other.bit
        && m_operationType == other.m_operationType && m_tags == other.m_tags;
}

bool CMDContainer::updateCmdList(const CMDContainer &other)
{
    if (m_cmds.size() != other.m_cmds.size())
        return false;
    for (size_t i = 0; i < m_cmds.size(); ++i) {
        const AbstractCmd *from = other.m_cmds[i];
        AbstractCmd *to = m_cmds[i];
        if (!from || !to)
            continue;
        to->setSendData(from->sendData(), from->sendDataSize());
        to->setAckLen(from->ackLen());
    }
    m_buffTags = other.m_buffTags;
    return true;
}

void CMDContainer::reset()
{
    // clear() keeps the vectors' capacity: a reused container plans without allocating.
    m_buff.clear();
    m_tags.clear();
    m_cmds.clear();
    m_buffTags.clear();
    appendedTag = nullptr;
    itemTags.clear();
    m_queued = false;
    m_relatedIndexTag = false;
    m_indexTagOffset = 0;
    AbstractTag::reset();
}

} // namespace UDRuntime
