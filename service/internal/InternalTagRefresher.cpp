#include "InternalTagRefresher.h"

#include "CompatibleCommInterFace.h"
#include "HMIMetaInfo.h"
#include "InternalTagRegisters.h"
#include "PLCStringConverter.h"
#include "RegAddr.h"
#include "TagNode.h"
#include "TagServiceHooks.h"
#include "TagValueConverter.h"

#include <QtCore/QDateTime>
#include <QtCore/QMutexLocker>
#include <QtCore/QThread>
#include <QtCore/QtEndian>

#include <cstring>

namespace {

// Texts are refreshed from at most this many bytes: 256 GBK bytes, or 256
// UTF-16 units of which the last stays zero.
constexpr int TextBufferBytes = 256;
constexpr int WideTextBufferBytes = 2 * 256;
// Room for the longest read: a wide text buffer, or a word-rounded number.
constexpr int ReadBufferBytes = WideTextBufferBytes + 2;

// Whole GBK characters of `raw` up to the first zero within `size` bytes: a
// lead byte whose second byte was cut off is left out rather than turned
// into a replacement character.
int wholeGbkBytes(const char *raw, int size)
{
    int i = 0;
    while (i < size && raw[i] != '\0') {
        const quint8 b = quint8(raw[i]);
        if (b >= 0x81 && b <= 0xFE) {
            if (i + 1 >= size || raw[i + 1] == '\0')
                break;
            i += 2;
        } else {
            ++i;
        }
    }
    return i;
}

QString wideText(const char *raw, int size)
{
    // The last unit of the buffer is the terminator.
    const int bytes = qMin(size, WideTextBufferBytes - 2) & ~1;
    QString text = PLCStringConverter::toWString(raw, bytes);
    if (!text.isEmpty() && text.at(text.size() - 1).isHighSurrogate())
        text.chop(1);
    return text;
}

QString localTimeText(quint32 seconds)
{
    return QDateTime::fromSecsSinceEpoch(qint64(seconds), Qt::LocalTime)
        .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

bool isRefreshedType(int dataType)
{
    switch (dataType) {
    case TagType_Int16: case TagType_UInt16: case TagType_Int32: case TagType_UInt32:
    case TagType_UInt32Kind: case TagType_Float: case TagType_Double: case TagType_Bit:
    case TagType_String: case TagType_DateTime: case TagType_WString: case TagType_Int64:
    case TagType_UInt64:
        return true;
    default:
        return false;
    }
}

} // namespace

InternalTagRefresher::InternalTagRefresher(TagServiceHooks &hooks, QObject *parent)
    : QObject(parent), m_hooks(hooks)
{
    m_pending.reserve(256);
    m_applying.reserve(256);
}

InternalTagRefresher::~InternalTagRefresher() = default;

void InternalTagRefresher::refreshCallback(const QList<UDRuntime::TagNode *> &tags, int, void *user, int,
                                           bool indexTagSeen)
{
    if (auto *self = static_cast<InternalTagRefresher *>(user))
        self->internalTagsChanged(tags, false, indexTagSeen);
}

void InternalTagRefresher::setIndexPacketHandler(IndexPacketHandler handler)
{
    m_indexPacketHandler = std::move(handler);
}

int InternalTagRefresher::readBytes(int dataType, int byteLength)
{
    switch (dataType) {
    case TagType_Int16: case TagType_UInt16: return 2;
    case TagType_Int32: case TagType_UInt32: case TagType_UInt32Kind: case TagType_Float:
    case TagType_DateTime: return 4;
    case TagType_Double: case TagType_Int64: case TagType_UInt64: return 8;
    case TagType_Bit: return 1;
    case TagType_String: return qBound(0, byteLength, TextBufferBytes);
    case TagType_WString: return qBound(0, byteLength, WideTextBufferBytes - 2);
    default: return 0;
    }
}

QVariant InternalTagRefresher::toValue(const char *raw, int size, int dataType, int byteLength, bool *ok)
{
    *ok = false;
    const int need = dataType == TagType_String || dataType == TagType_WString ? 0 : readBytes(dataType, byteLength);
    if (!raw || !isRefreshedType(dataType) || size < need)
        return QVariant();
    *ok = true;
    switch (dataType) {
    case TagType_Int16: return int(qFromLittleEndian<qint16>(raw));
    case TagType_UInt16: return int(qFromLittleEndian<quint16>(raw));
    case TagType_Int32: return int(qFromLittleEndian<qint32>(raw));
    case TagType_UInt32: case TagType_UInt32Kind: return uint(qFromLittleEndian<quint32>(raw));
    case TagType_Float: {
        const quint32 bits = qFromLittleEndian<quint32>(raw);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    case TagType_Double: {
        const quint64 bits = qFromLittleEndian<quint64>(raw);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    case TagType_Bit: return int(raw[0] != 0);
    case TagType_String: {
        const int bytes = qMin(size, readBytes(dataType, byteLength));
        return PLCStringConverter::toString(raw, wholeGbkBytes(raw, bytes));
    }
    case TagType_DateTime: return localTimeText(qFromLittleEndian<quint32>(raw));
    case TagType_WString: return wideText(raw, qMin(size, readBytes(dataType, byteLength)));
    case TagType_Int64: return qlonglong(qFromLittleEndian<qint64>(raw));
    case TagType_UInt64: return qulonglong(qFromLittleEndian<quint64>(raw));
    default: break;
    }
    *ok = false;
    return QVariant();
}

bool InternalTagRefresher::readValue(TagServiceHooks &hooks, const UDRuntime::TagNode &node, QVariant *value)
{
    const int dataType = int(node.dataType);
    const int byteLength = node.byteSize();
    const int bytes = readBytes(dataType, byteLength);
    if (bytes <= 0)
        return false;
    // Zero-filled so that a text cut by the end of the memory still ends.
    char buffer[ReadBufferBytes] = {};
    const int units = InternalTagRegisters::unitCount(&node, bytes);
    const int room = qMin(int(sizeof buffer), InternalTagRegisters::bufferBytes(&node, units));
    RegAddr addr = InternalTagRegisters::address(&node, units);
    const int got = hooks.readInternalRegisters(addr, buffer, room);
    if (got <= 0)
        return false;
    bool ok = false;
    const QVariant v = toValue(buffer, qMax(got, bytes), dataType, byteLength, &ok);
    if (!ok)
        return false;
    *value = v;
    return true;
}

void InternalTagRefresher::internalTagsChanged(const QList<UDRuntime::TagNode *> &nodes, bool force,
                                               bool indexTagSeen)
{
    // Off the refresher's thread, and from a slot that an apply pass is
    // running, the values join the queue behind the older ones.
    const bool here = QThread::currentThread() == thread() && !m_applyingNow;
    if (here) {
        applyPending();   // earlier refreshes first: they hold older bytes
        m_applyingNow = true;
    }
    for (UDRuntime::TagNode *node : nodes) {
        // An array tag is not one value of the table: reading it as one
        // would overwrite its element list with its first element.
        if (!node || (!node->online && !force) || node->arrayCount > 1)
            continue;
        QVariant value;
        if (!readValue(m_hooks, *node, &value))
            continue;
        if (here)
            apply(node, value, force, indexTagSeen);
        else
            enqueue(node, value, force, indexTagSeen);
    }
    if (here) {
        m_applyingNow = false;
        applyPending();   // what the slots asked for meanwhile
    }
}

void InternalTagRefresher::enqueue(UDRuntime::TagNode *node, const QVariant &value, bool force, bool indexTagSeen)
{
    QMutexLocker lock(&m_pendingLock);
    m_pending.append(Refresh{ node, value, force, indexTagSeen });
    if (m_posted)
        return;
    m_posted = true;
    QMetaObject::invokeMethod(this, &InternalTagRefresher::applyPending, Qt::QueuedConnection);
}

void InternalTagRefresher::applyPending()
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (m_applyingNow)
        return;   // the running pass takes what was added
    m_applyingNow = true;
    for (;;) {
        {
            QMutexLocker lock(&m_pendingLock);
            m_posted = false;
            if (m_pending.isEmpty())
                break;
            m_applying.swap(m_pending);
        }
        for (const Refresh &r : qAsConst(m_applying))
            apply(r.node, r.value, r.force, r.indexTagSeen);
        m_applying.clear();   // keeps the capacity for the next batch
    }
    m_applyingNow = false;
}

int InternalTagRefresher::pendingCount() const
{
    QMutexLocker lock(&m_pendingLock);
    return m_pending.size();
}

void InternalTagRefresher::apply(UDRuntime::TagNode *node, const QVariant &value, bool force, bool indexTagSeen)
{
    const QVariant old = node->value();
    // Compare in the form the node stores: a text longer than the tag holds
    // or a float against its stored double must not count as a change on
    // every refresh.
    bool ok = false;
    QVariant stored = TagValueConverter::storedValue(value, int(node->dataType), node->byteSize(), &ok);
    if (!ok)
        stored = value;
    const bool changed = stored != old;
    if (node->online && m_hooks.updateTagNodeValue(node, stored, true)) {
        if ((node->logMode == 0 || node->logMode == 3) && changed)
            m_hooks.dataLog(node, stored);
    }
    if (changed)
        m_hooks.alarmDisposal(node, old);
    m_hooks.limitDisposal(node, old, force, false);
    if (indexTagSeen && node->isIndexTagId())
        followIndexTag(*node, stored);
}

void InternalTagRefresher::followIndexTag(const UDRuntime::TagNode &node, const QVariant &value)
{
    if (HMIMetaInfo::isIndexPacket()) {
        if (m_indexPacketHandler)
            m_indexPacketHandler(node.id);
        return;
    }
    if (CompatibleCommInterFace *comm = m_hooks.commInterFace())
        comm->postIndexChange(node.id, value.toInt());
}
