/*
 * Turns register writes into tag refreshes. Writers push ranges into m_ring through the server's
 * change sink, and run() takes them in batches into m_batch. For each batch handlePass() builds
 * m_refresh under the server's tag lock, first from overlapping tags, then from tags that depend
 * on a changed index tag. It calls the refresh callback once the lock is released. m_batch and
 * m_refresh are working storage of this thread and are reused from pass to pass.
 */
#include "TagHandleThread.h"

#include "CommRegistry.h"
#include "PRO_RuntimeServer.h"
#include "RegisterMemory.h"
#include "RuntimeUDManager.h"
#include "RuntimeUDRegistry.h"
#include "ThreadDisposal.h"

#include <PLCDataConverter.h>
#include <TagNode.h>
#include <UnifiedDevices.h>

#include <QtCore/QDebug>

#include <algorithm>
#include <mutex>

namespace {

constexpr int HighestWordStart = 131070;
constexpr int HighestBitStart = 11999;
constexpr int ReservedRefresh = 256;

// Units of the area (bits in the bit memory, words elsewhere) a tag covers;
// a tag of an odd byte length still covers its last, partly used word.
int tagUnits(const UDRuntime::TagNode &tag)
{
    // In the bit area the byte size is taken as the number of bits. Elsewhere 5 bytes give (5 + 1)
    // / 2 = 3 words, and a tag with a bit offset lies within one word. The minimum of 1 keeps a
    // tag of size 0 findable.
    const int bytes = tag.byteSize();
    if (tag.area == RegisterMemory::BitArea)
        return std::max(1, bytes);
    if (tag.bitOffset >= 0)
        return 1;
    return std::max(1, (bytes + 1) / 2);
}

int tagStart(const UDRuntime::TagNode &tag)
{
    const int s = tag.effectiveAddress();
    if (tag.area == RegisterMemory::BitArea)
        return s > 12000 ? HighestBitStart : s;
    return std::clamp(s, 0, HighestWordStart);
}

const CommRegistry *processRegistry()
{
    // The process-wide manager may be the registry itself or a RuntimeUDManager that holds one.
    // With neither, the result is null and lookupNode() finds nothing.
    UD::UnifiedDevices *manager = UD::UnifiedDevices::ud();
    if (auto *registry = dynamic_cast<const CommRegistry *>(manager))
        return registry;
    if (auto *runtime = dynamic_cast<RuntimeUDManager *>(manager))
        return runtime->registry();
    return nullptr;
}

} // namespace

TagHandleThread::TagHandleThread(PRO_RuntimeServer *server, NodeLookup lookup, QObject *parent)
    : QThread(parent), m_server(server), m_lookup(std::move(lookup))
{
    setObjectName(QStringLiteral("TagHandleThread"));
    m_refresh.reserve(ReservedRefresh);
}

TagHandleThread::~TagHandleThread()
{
    // A refresh still running must end before the ring and the batch go.
    if (!stop(StopTimeoutMs))
        ThreadDisposal::waitForEnd(this, StopTimeoutMs);
}

void TagHandleThread::startHandling(QThread::Priority priority)
{
    if (!m_server || isRunning())
        return;
    // The ring is reopened before the sink can push into it, because an earlier stop() closed it.
    // The sink is set before the thread starts, so writes made meanwhile are already recorded.
    m_ring.reopen();
    m_server->setChangeSink([this](int area, int address, int count) { push(area, address, count); });
    start(priority);
}

bool TagHandleThread::stop(int timeoutMs)
{
    // After this no writer reaches the ring any more.
    if (m_server)
        m_server->setChangeSink(PRO_RuntimeServer::ChangeSink());
    m_ring.close();
    // A negative limit is raised to 0, since the cast to unsigned would turn it into an extremely
    // long wait.
    return wait(static_cast<unsigned long>(std::max(0, timeoutMs)));
}

bool TagHandleThread::overlaps(const UDRuntime::TagNode &tag, const ChangeRing::Entry &entry)
{
    // Both ranges are half-open and computed in 64 bits, so an address plus its count cannot
    // overflow. A tag at 100 with 2 units covers 100 and 101: a write at 101 touches it, one at
    // 102 does not. A count below 1 is treated as 1.
    const qint64 start = tagStart(tag);
    const qint64 end = start + tagUnits(tag);
    const qint64 entryEnd = qint64(entry.address) + std::max(1, entry.count);
    return entry.address < end && start < entryEnd;
}

void TagHandleThread::run()
{
    bool all = false;
    while (m_server && m_server->isRunning()) {
        const int n = m_ring.take(m_batch.data(), int(m_batch.size()), &all);
        if (n < 0)
            break;
        handlePass(n, all);
    }
}

void TagHandleThread::handlePass(int entries, bool all)
{
    // erase() keeps the storage reserved by the constructor, which clear() would give back on
    // every pass.
    m_refresh.erase(m_refresh.begin(), m_refresh.end());
    bool indexTagFound = false;
    {
        std::lock_guard<Locker> guard(m_server->tagLock());
        collectOverlapping(entries, all, &indexTagFound);
        followIndexTags();
    }
    // The tag lock is free again from here, so a slow callback does not hold up other users of the
    // tag lists.
    const PRO_RuntimeServer::RefreshCallback refresh = m_server->refreshCallback();
    if (refresh && !m_refresh.isEmpty())
        refresh(m_refresh, 0, m_server->refreshUserData(), 0, indexTagFound);
}

void TagHandleThread::collectOverlapping(int entries, bool all, bool *indexTagFound)
{
    for (const auto *list : { &m_server->pageTags(), &m_server->permanentTags() }) {
        for (UDRuntime::TagNode *tag : *list) {
            // With `all` set the entries are not compared and each registered tag is taken.
            bool hit = all;
            for (int i = 0; i < entries && !hit; ++i) {
                const ChangeRing::Entry &e = m_batch[size_t(i)];
                hit = e.area == tag->area && overlaps(*tag, e);
            }
            if (!hit)
                continue;
            m_refresh.append(tag);
            *indexTagFound = *indexTagFound || tag->isIndexTagId();
        }
    }
}

void TagHandleThread::followIndexTags()
{
    const QMultiHash<int, int> &indexMap = m_server->indexMap();
    if (indexMap.isEmpty())
        return;
    // The count is fixed before the loop appends to the same list, so dependent tags are not
    // followed as index tags in turn. With 3 tags found and 2 added, the loop still ends after 3.
    const int found = m_refresh.size();
    for (int i = 0; i < found; ++i) {
        const UDRuntime::TagNode *indexTag = m_refresh.at(i);
        auto it = indexMap.constFind(indexTag->id);
        if (it == indexMap.constEnd())
            continue;
        const int offset = indexValue(*indexTag);
        // QMultiHash keeps equal keys next to each other, so walking on from the first match
        // reaches each dependent tag of this index tag.
        for (; it != indexMap.constEnd() && it.key() == indexTag->id; ++it) {
            UDRuntime::TagNode *node = lookupNode(it.value());
            if (!node)
                continue;
            // Set before the callback runs, so that the refresh already sees the new offset.
            node->indexOffset = offset;
            m_refresh.append(node);
        }
    }
}

// The index tag's node still holds its value from before the write: the
// offset comes from the memory the write has already changed.
int TagHandleThread::indexValue(const UDRuntime::TagNode &indexTag) const
{
    char raw[8] = {};
    // At most 8 bytes are read. A 4-byte tag asks for 2 registers, a 1-byte tag for 1.
    const int bytes = std::min(int(sizeof raw), std::max(1, indexTag.byteSize()));
    RegAddr addr;
    addr.area = indexTag.area;
    addr.address = indexTag.address;
    addr.count = std::max(1, (bytes + 1) / 2);
    // Bit tags are not read from memory here. They use the node's own value, as does a tag whose
    // read or conversion fails.
    if (indexTag.area == RegisterMemory::BitArea || indexTag.bitOffset >= 0
        || m_server->readRegisters(addr, raw, bytes) <= 0)
        return indexTag.value().toInt();
    bool ok = false;
    const QVariant value = PLCDataConverter::toVariant(raw, indexTag.dataType, bytes, &ok);
    return ok ? value.toInt() : indexTag.value().toInt();
}

UDRuntime::TagNode *TagHandleThread::lookupNode(int id) const
{
    // A given lookup has the last word: when it returns null, the registry is not asked.
    if (m_lookup)
        return m_lookup(id);
    const CommRegistry *registry = processRegistry();
    return registry ? registry->tagNode(id) : nullptr;
}
