#include "TagNode.h"

#include "CloneTagNodeSingleton.h"
#include "RuntimeUnifiedDevices.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMutexLocker>

#include <algorithm>
#include <cstring>

namespace UDRuntime {

namespace {

constexpr int IndexRegisterFirst = 9600;
constexpr int IndexRegisterLast = 9983;
const char IndexTagPrefix[] = "$INDEX_";

// True when the buffer equals data[0, len) followed by zeros up to its end.
bool sameImage(const char *buffer, int size, const void *data, int len)
{
    const int n = std::min(std::max(len, 0), size);
    if (n > 0 && std::memcmp(buffer, data, size_t(n)) != 0)
        return false;
    return std::all_of(buffer + n, buffer + size, [](char c) { return c == 0; });
}

// One sequence for every node and thread; 0 means none.
std::atomic<quint32> g_writeSequence{ 0 };
thread_local quint32 t_exchangeStart = 0;

quint32 nextMark()
{
    quint32 mark = ++g_writeSequence;
    while (mark == 0)
        mark = ++g_writeSequence;
    return mark;
}

// a after b, across the wrap of the sequence.
bool after(quint32 a, quint32 b)
{
    return qint32(a - b) > 0;
}

quint32 nowMs()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return quint32(clock.elapsed());
}

// The writes queued and not yet answered, kept beside the nodes rather than
// in them: a panel holds hundreds of thousands of nodes and few writes in
// flight, and a read's check costs one atomic load while none is.
class PendingWrites
{
public:
    struct Mark
    {
        quint32 queued = 0;
        quint32 atMs = 0;
    };

    static PendingWrites &instance()
    {
        static PendingWrites marks;
        return marks;
    }

    quint32 queue(const TagNode *node)
    {
        QMutexLocker locker(&m_lock);
        Mark &mark = m_marks[node];
        const quint32 previous = mark.queued;
        mark = Mark{ nextMark(), nowMs() };
        m_count.store(m_marks.size(), std::memory_order_release);
        return previous;
    }

    void restore(const TagNode *node, quint32 previous)
    {
        QMutexLocker locker(&m_lock);
        if (previous == 0)
            m_marks.remove(node);
        else
            m_marks[node].queued = previous;
        m_count.store(m_marks.size(), std::memory_order_release);
    }

    // A write answered in an exchange begun at start covers the writes
    // queued before it; one queued during the exchange still holds reads.
    void answered(const TagNode *node, quint32 start)
    {
        if (m_count.load(std::memory_order_acquire) == 0)
            return;
        QMutexLocker locker(&m_lock);
        const auto it = m_marks.find(node);
        if (it != m_marks.end() && !after(it->queued, start))
            eraseLocked(it);
    }

    bool holds(const TagNode *node)
    {
        if (m_count.load(std::memory_order_acquire) == 0)
            return false;
        QMutexLocker locker(&m_lock);
        const auto it = m_marks.find(node);
        if (it == m_marks.end())
            return false;
        if (nowMs() - it->atMs < TagNode::WriteHoldMs)
            return true;
        eraseLocked(it);
        return false;
    }

    void forget(const TagNode *node)
    {
        if (m_count.load(std::memory_order_acquire) != 0)
            restore(node, 0);
    }

private:
    void eraseLocked(QHash<const TagNode *, Mark>::iterator it)
    {
        m_marks.erase(it);
        m_count.store(m_marks.size(), std::memory_order_release);
    }

    QMutex m_lock;
    QHash<const TagNode *, Mark> m_marks;
    std::atomic<int> m_count{ 0 };
};

int copyBytes(char *dst, const void *src, int len, int size)
{
    const int n = std::min(std::max(len, 0), size);
    if (dst && src && n > 0)
        std::memcpy(dst, src, size_t(n));
    return dst && src ? n : 0;
}

} // namespace

TagNode::TagNode() = default;

TagNode::~TagNode()
{
    PendingWrites::instance().forget(this);
    if (!isInline())
        delete[] m_heap;
}

void TagNode::initData(int size)
{
    QMutexLocker locker(&m_lock);
    size = std::max(size, 0);
    const bool keepHeap = !isInline() && size == m_bufferSize;
    if (!isInline() && !keepHeap) {
        delete[] m_heap;
        m_heap = nullptr;
        m_bufferSize = 0;
    }
    if (2 * size > kInlineBytes && !keepHeap)
        m_heap = new char[size_t(2 * size)];
    m_bufferSize = size;
    if (size > 0)
        std::memset(storage(), 0, size_t(2 * size));
}

int TagNode::bufferSize() const
{
    return m_bufferSize;
}

QByteArray TagNode::getReadData() const
{
    return QByteArray::fromRawData(readBytes(), m_bufferSize);
}

QByteArray TagNode::getWriteData() const
{
    return QByteArray::fromRawData(writeBytes(), m_bufferSize);
}

QByteArray TagNode::readDataCopy() const
{
    QMutexLocker locker(&m_lock);
    return QByteArray(readBytes(), m_bufferSize);
}

QByteArray TagNode::writeDataCopy() const
{
    QMutexLocker locker(&m_lock);
    return QByteArray(writeBytes(), m_bufferSize);
}

int TagNode::copyReadData(void *dst, int size) const
{
    QMutexLocker locker(&m_lock);
    return copyBytes(static_cast<char *>(dst), readBytes(), m_bufferSize, size);
}

int TagNode::copyWriteData(void *dst, int size) const
{
    QMutexLocker locker(&m_lock);
    return copyBytes(static_cast<char *>(dst), writeBytes(), m_bufferSize, size);
}

void TagNode::setReadData(const void *data, int len)
{
    QMutexLocker locker(&m_lock);
    if (m_bufferSize > 0)
        copyBytes(storage(), data, len, m_bufferSize);
}

void TagNode::setWriteData(const void *data, int len)
{
    QMutexLocker locker(&m_lock);
    if (m_bufferSize > 0)
        copyBytes(storage() + m_bufferSize, data, len, m_bufferSize);
}

void TagNode::setValue(const QVariant &v)
{
    QMutexLocker locker(&m_lock);
    m_value = v;
}

QVariant TagNode::value() const
{
    QMutexLocker locker(&m_lock);
    return m_value;
}

void TagNode::setStartValue(const QVariant &v)
{
    startValue = v;
}

bool TagNode::isIndexTagId() const
{
    return internal && address >= IndexRegisterFirst && address <= IndexRegisterLast
        && name.startsWith(QLatin1String(IndexTagPrefix), Qt::CaseSensitive);
}

void TagNode::cloneValueFromTagNode(const TagNode &other)
{
    if (&other == this)
        return;
    UD::Address::operator=(other);
    parent = other.parent;
    child = other.child;
    sibling = other.sibling;
    nodeKind = other.nodeKind;
    id = other.id;
    connected = other.connected;
    online = other.online;
    startValue = other.startValue;
    cycleTime = qint32(other.cycleTime);
    writeGuarded = other.writeGuarded;
    connectionId = other.connectionId;
    arrayCount = other.arrayCount;
    logMode = other.logMode;
    dataLogId = other.dataLogId;
    logCycle = qint32(other.logCycle);
    internal = other.internal;
    indexed = other.indexed;
    byteOrder = other.byteOrder;
    indexTagId = other.indexTagId;
    indexOffset = other.indexOffset;
    readError = other.readError;
    writeError = other.writeError;

    // Take the other node's bytes under its lock first, then fill ours under
    // ours: the two locks are never held together.
    const QByteArray otherRead = other.readDataCopy();
    const QByteArray otherWrite = other.writeDataCopy();
    initData(std::max(otherRead.size(), otherWrite.size()));
    setReadData(otherRead.constData(), otherRead.size());
    setWriteData(otherWrite.constData(), otherWrite.size());
}

TagNode::Exchange::Exchange()
{
    t_exchangeStart = nextMark();
}

TagNode::Exchange::~Exchange()
{
    t_exchangeStart = 0;
}

quint32 TagNode::noteWriteQueued()
{
    return PendingWrites::instance().queue(this);
}

void TagNode::withdrawWrite(quint32 previous)
{
    PendingWrites::instance().restore(this, previous);
}

bool TagNode::holdsWrite() const
{
    return PendingWrites::instance().holds(this);
}

void TagNode::update(CmdOPType op, Error *error, bool force, const void *data, int len)
{
    const Error result = error ? *error : Error();
    TagError &slot = reportsIntoReadError(op) ? readError : writeError;
    bool changed = false;

    if (op == CmdOP_Write || op == CmdOP_WriteBit) {
        // Outside a marked exchange the answer is taken to cover what was
        // queued until now.
        const quint32 start = t_exchangeStart != 0 ? t_exchangeStart : nextMark();
        PendingWrites::instance().answered(this, start);
    } else if (data && isReadOperation(op) && holdsWrite()) {
        data = nullptr;
    }

    if (data) {
        QMutexLocker locker(&m_lock);
        if (!sameImage(readBytes(), m_bufferSize, data, len)) {
            char *read = storage();
            const int n = copyBytes(read, data, len, m_bufferSize);
            std::memset(read + n, 0, size_t(m_bufferSize - n));
            changed = true;
        }
    }

    // After the bytes: whoever sees the result sees them. One step: a
    // pending mark set meanwhile by another thread is either replaced by
    // this result or set after it, never lost between a check and a set.
    if (slot.exchange(result) != result)
        changed = true;

    if ((changed || force) && op != CmdOP_WriteBit) {
        if (UnifiedDevices *manager = UnifiedDevices::current())
            manager->tagUpdated(op, this);
    }
    CloneTagNodeSingleton::communicationDone(this);
}

int TagNode::byteSize() const
{
    return dataTypeSize(dataType) * count;
}

} // namespace UDRuntime
