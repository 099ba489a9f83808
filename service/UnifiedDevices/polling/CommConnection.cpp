/*
 * Turns read and write requests for one connection's tags into command containers, queues them on
 * the driver, and tracks whether the connection answers. A request marks its tag's error as
 * pending, has the device plan containers and hands them to the queue; a refusal there takes the
 * mark back and returns the containers to the manager. Cyclic reads live in keyed groups, which
 * are planned first, then activated, and belong to the polling thread, so setOnline and the port
 * settings reach it through the driver's execute. Results come back through onError, which moves
 * the connection state and reports changes. The status fields share m_statusLock, and attach must
 * run before requests can succeed.
 */
#include "CommConnection.h"

#include "AbstractCmd.h"
#include "CMDContainer.h"
#include "CmdMakeInfo.h"
#include "CommDriver.h"
#include "CommRegistry.h"
#include "CommunicationDevice.h"
#include "OldCommDriver.h"
#include "PhysicalDevice.h"
#include "ReadInfo.h"
#include "RuntimeUnifiedDevices.h"
#include "TagNode.h"
#include "WriteInfo.h"

#include <QMutexLocker>
#include <QStringList>

using UDRuntime::CMDContainer;
using UDRuntime::Error;
using UDRuntime::TagNode;

namespace {

// The pending mark is an ordinary error value stored in the tag, so exchanging it atomically also
// decides which caller owns a request.
const Error PendingError(1, CommConnection::PendingCode);
const Error NotQueuedError(1, CommConnection::NotQueuedCode);
const Error RefusedError(1, Error::Refused);
const Error StaleError(1, 0);
const int BitType = 9;
const int ProtocolKeepsReadOp = 17;
const int RuntimeReadOp = 200;

UDRuntime::UnifiedDevices *manager()
{
    return UDRuntime::UnifiedDevices::current();
}

// The list is emptied even without a manager, so giving back the same list twice is harmless; the
// failure paths of the requests rely on this.
void giveBack(QVector<CMDContainer *> &containers)
{
    if (UDRuntime::UnifiedDevices *m = manager())
        m->releaseContainers(containers);
    containers.clear();
}

// The next real result must be seen as a change; a request another thread
// marked pending meanwhile keeps its mark (its wait would end early).
void markStale(UDRuntime::TagError &error)
{
    Error current = error.load();
    // A failed exchange means another thread changed the error after the load. Loading again lets
    // a pending mark set in between end the loop instead of being overwritten.
    while (current != PendingError && !error.compareExchange(current, StaleError))
        current = error.load();
}

// A pending mark that nothing will answer: the request was not queued.
void unmarkPending(UDRuntime::TagError &error, const Error &instead)
{
    // Exchanges only against the pending mark, so a result that arrived in the meantime stays in
    // place.
    error.compareExchange(PendingError, instead);
}

void unmarkPendingReads(TagNode *const *tags, int n, const Error &instead)
{
    for (int i = 0; i < n; ++i)
        unmarkPending(tags[i]->readError, instead);
}

// The UART parity code of a "parity" property text: anything but none and
// even counts as odd.
int parityCode(const QVariant &text)
{
    const QString upper = text.toString().toUpper();
    if (upper == QLatin1String("NONE"))
        return 0;
    if (upper == QLatin1String("EVEN"))
        return 2;
    return 1;
}

// The reverse of parityCode: 2 gives Even, 1 gives Odd, and 0 or an unknown code gives None.
const char *parityText(int code)
{
    return code == 2 ? "Even" : code == 1 ? "Odd" : "None";
}

// Four dot-separated numbers of at most 255.
bool parseIp(const QString &text, int out[4])
{
    // Empty parts are kept by the split: "1..2.3" yields four parts and fails on the empty one,
    // while "1.2.3" fails on the count.
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        const QString &part = parts.at(i);
        if (part.isEmpty() || part.size() > 3)
            return false;
        for (const QChar ch : part) {
            // QChar::isDigit also accepts digits of other scripts, hence the additional limit to
            // ASCII.
            if (!ch.isDigit() || ch.unicode() > 0x7F)
                return false;
        }
        // At most three digits are left here, so the conversion cannot overflow; "256" passes the
        // digit test and fails the range test below.
        out[i] = part.toInt();
        if (out[i] > 255)
            return false;
    }
    return true;
}

} // namespace

CommConnection::CommConnection() = default;

CommConnection::~CommConnection()
{
    // Groups go first, then the one-time requests still waiting. Both are taken off the driver's
    // queue before the manager gets them back, or the queue would keep pointers to containers that
    // are free for reuse.
    releaseAllGroups();
    if (m_driver && !m_pendingOnce.isEmpty()) {
        QVector<CMDContainer *> pending = m_pendingOnce;
        m_driver->unqueue(pending);
        giveBack(pending);
    }
}

// Starts the status afresh. The error begins as kind 1 with code 0 rather than as no error, so a
// connection that has not answered yet does not look healthy.
void CommConnection::attach(CommDriver *driver, UDRuntime::CommunicationDevice *device, const QByteArray &name,
                            const QByteArray &driverName, const QByteArray &deviceTree)
{
    m_driver = driver;
    m_device = device;
    m_name = QString::fromUtf8(name);
    m_driverName = driverName;
    m_deviceTree = deviceTree;
    m_oldDriver = UD::isOldCommDriver(driverName.constData());
    QMutexLocker lock(&m_statusLock);
    m_state.store(StateUnknown);
    m_stationNum = 0;
    m_errorCount = 0;
    m_errorSeq = 0;
    m_changed = 0;
    m_error = Error(1, 0);
}

int CommConnection::id() const
{
    return m_device ? m_device->deviceId() : -1;
}

UDRuntime::PhysicalDevice *CommConnection::transport() const
{
    return m_device ? m_device->physicalDevice() : nullptr;
}

CommRegistry *CommConnection::registry() const
{
    return m_driver ? m_driver->registry() : nullptr;
}

bool CommConnection::isPolling() const
{
    return m_driver && m_driver->isPolling();
}

Error CommConnection::error() const
{
    QMutexLocker lock(&m_statusLock);
    return m_error;
}

ConnStatus CommConnection::status() const
{
    // Everything is copied under one lock, so the error, the counters and the state in the result
    // belong to the same moment.
    QMutexLocker lock(&m_statusLock);
    ConnStatus s;
    s.errorKind = m_error.kind;
    s.errorCode = m_error.code;
    s.stationNum = m_stationNum;
    s.errorCount = m_errorCount;
    s.errorSeq = m_errorSeq;
    s.changed = m_changed;
    s.state = static_cast<quint16>(m_state.load());
    return s;
}

// ---- groups ----------------------------------------------------------------

int CommConnection::groupIndex(int groupKey) const
{
    for (int i = 0; i < m_groups.size(); ++i) {
        if (m_groups.at(i).key == groupKey)
            return i;
    }
    return -1;
}

// The pointer leads into m_groups and is valid only until a group is added or removed.
const CommConnection::Group *CommConnection::group(int groupKey) const
{
    const int i = groupIndex(groupKey);
    return i < 0 ? nullptr : &m_groups.at(i);
}

QList<int> CommConnection::activeGroupKeys() const
{
    // Returns a copy of the keys, so that setOnline can walk it while activateGroup removes group
    // 0 from the table.
    QList<int> keys;
    for (const Group &g : m_groups) {
        if (g.active)
            keys.append(g.key);
    }
    return keys;
}

// Leaves connection, priority and flags of the new containers to the caller. A failed plan may
// still have put containers into out, so callers give the list back in that case too.
bool CommConnection::plan(CmdOPType op, TagNode **tags, int n, const char *data, int len, int writeBit,
                          int writeCount, bool flag, QVector<CMDContainer *> &out) const
{
    if (!m_device || n <= 0)
        return false;
    UDRuntime::CmdMakeInfo info;
    info.device = m_device;
    info.operationType = op;
    info.tags = tags;
    info.tagCount = n;
    info.writeData = data;
    info.writeDataSize = data ? len : 0;
    info.writeBit = writeBit;
    info.writeCount = static_cast<qint16>(writeCount);
    return m_device->makeCmd(info, out, flag);
}

bool CommConnection::planGroup(int groupKey, TagNode *const *tags, int n)
{
    // A full table refuses the group before anything is planned: a plan that
    // no group holds would never go back to the pool.
    if (m_groups.size() >= MaxGroups || !m_device)
        return false;
    QVector<CMDContainer *> out;
    UDRuntime::CmdMakeInfo info;
    info.device = m_device;
    info.operationType = CmdOP_Read;
    info.tags = const_cast<TagNode **>(tags);
    info.tagCount = n;
    info.negativeGroup = groupKey < 0;
    // An empty tag list makes the result false but still creates the group below, without
    // containers.
    const bool ok = n > 0 && m_device->makeCmd(info, out, false);
    for (CMDContainer *c : qAsConst(out)) {
        c->setConnection(this);
        c->setPriority(CommDriver::PriorityCyclic);
        c->setPageFlag(groupKey == 0);
    }
    // The group is stored even if planning failed: it then holds whatever was planned, and
    // releaseGroup can return it to the pool.
    Group g;
    g.key = groupKey;
    g.containers = out;
    m_groups.append(g);
    return ok;
}

// Switches the containers of a group on or off and forces them into the queue when on. Group 0 is
// used up by this call and leaves the table either way.
bool CommConnection::activateGroup(int groupKey, bool active, bool setFlag)
{
    const int i = groupIndex(groupKey);
    if (i < 0)
        return false;
    Group &g = m_groups[i];
    // setOnline passes setFlag as false: the containers stop, but the group stays marked active
    // and is found again when the connection comes back.
    if (setFlag)
        g.active = active;
    // A group activated while the connection is stopped gets its mark but is not queued;
    // setOnline(true) starts it later.
    const bool on = active && !m_stopped.load();
    for (CMDContainer *c : qAsConst(g.containers)) {
        c->setUpdating(on);
        m_device->cmdPrepared(*c, on);
        if (on && m_driver)
            m_driver->enqueueForced(c);
    }
    if (groupKey == 0) {
        // The one-time group: its queued blocks go back to the manager after
        // their run; the others go back now.
        QVector<CMDContainer *> left;
        // When switching off, every container counts as left over; when switching on, just those
        // the queue did not take.
        for (CMDContainer *c : qAsConst(m_groups[i].containers)) {
            if (!on || !c->isQueued())
                left.append(c);
        }
        if (m_driver)
            m_driver->unqueue(left);
        // The index table holds plain pointers, so the entries of queued containers must go as
        // well: those return to the pool after their run.
        unregisterIndexContainers(m_groups[i].containers);
        // The reference g points into m_groups and must not be used after this removal.
        m_groups.remove(i);
        giveBack(left);
    }
    return true;
}

// Drops the table entry alone; unlike releaseGroup it neither unqueues the containers nor gives
// them back.
void CommConnection::removeGroup(int groupKey)
{
    const int i = groupIndex(groupKey);
    if (i >= 0)
        m_groups.remove(i);
}

void CommConnection::releaseGroup(int groupKey)
{
    const int i = groupIndex(groupKey);
    if (i < 0)
        return;
    // The list is copied because removing the group destroys its own. The containers then leave
    // the index table and the queue before the pool may hand them out again.
    QVector<CMDContainer *> containers = m_groups.at(i).containers;
    m_groups.remove(i);
    unregisterIndexContainers(containers);
    if (m_driver)
        m_driver->unqueue(containers);
    giveBack(containers);
}

void CommConnection::releaseAllGroups()
{
    // Releasing goes by key, so of two groups with one key the earlier goes first. One group still
    // disappears per round, which ends the loop.
    while (!m_groups.isEmpty())
        releaseGroup(m_groups.last().key);
}

// Copies the current value of the index tag into the offset of its dependent tags: with an index
// value of 5, indexOffset becomes 5. The read requests call this before planning, so that the plan
// starts from current offsets.
void CommConnection::refreshIndexOffsets(TagNode *const *tags, int n) const
{
    CommRegistry *r = registry();
    if (!r)
        return;
    for (int i = 0; i < n; ++i) {
        TagNode *tag = tags[i];
        if (!tag || !tag->indexed)
            continue;
        if (const TagNode *index = r->tagNode(tag->indexTagId))
            tag->indexOffset = index->value().toInt();
    }
}

// Enters a container once per index tag, however many of its tags share that index. Two tags both
// indexed by tag 7 give one entry; indexed by 7 and 8 they give two.
void CommConnection::registerIndexContainers(int groupKey)
{
    const int i = groupIndex(groupKey);
    if (i < 0)
        return;
    for (CMDContainer *c : qAsConst(m_groups.at(i).containers)) {
        for (int t = 0; t < c->tagsCount(); ++t) {
            const TagNode *tag = c->tagAt(t);
            if (!tag->indexed)
                continue;
            bool known = false;
            // Entries with equal keys lie next to each other in the hash, so the walk can stop at
            // the first different key.
            for (auto it = m_indexContainers.constFind(tag->indexTagId);
                 it != m_indexContainers.constEnd() && it.key() == tag->indexTagId; ++it)
                known = known || it.value().container == c;
            if (!known)
                m_indexContainers.insert(tag->indexTagId, IndexEntry{groupKey, c});
        }
    }
}

void CommConnection::unregisterIndexContainers(const QVector<CMDContainer *> &containers)
{
    // The table is keyed by index tag, not by container, so it has to be scanned completely. erase
    // returns the next entry, which is why the iterator advances only when nothing was erased.
    for (auto it = m_indexContainers.begin(); it != m_indexContainers.end();) {
        if (containers.contains(it.value().container))
            it = m_indexContainers.erase(it);
        else
            ++it;
    }
}

// Remembers which tags depend on an index tag for requests outside the groups. Since this runs
// with every read request, the check for an existing pair keeps the table from growing with
// repeated reads.
void CommConnection::registerIndexTags(TagNode *const *tags, int n)
{
    QMutexLocker lock(&m_indexTagsLock);
    for (int i = 0; i < n; ++i) {
        const TagNode *tag = tags[i];
        if (tag && tag->indexed && !m_indexTags.contains(tag->indexTagId, tag->id))
            m_indexTags.insert(tag->indexTagId, tag->id);
    }
}

// Updates two sets: first the containers of the groups, whose commands must change along with the
// offset, then the single tags remembered by registerIndexTags, for which the offset is enough.
void CommConnection::onIndexChanged(int indexTagId, int value)
{
    const QList<IndexEntry> entries = m_indexContainers.values(indexTagId);
    for (const IndexEntry &entry : entries) {
        CMDContainer *c = entry.container;
        for (int t = 0; t < c->tagsCount(); ++t) {
            // The offset must be in the tag before the container is planned again below, because
            // planning works from the tag.
            if (c->tagAt(t)->indexTagId == indexTagId)
                c->tagAt(t)->indexOffset = value;
        }
        if (isCx400()) {
            if (c->cmdCount() > 0)
                c->cmdAt(0)->setSendDataSize(0);   // the device rebuilds the frame
        } else {
            replanIndexContainer(c, indexTagId, value);
        }
    }
    CommRegistry *r = registry();
    QMutexLocker lock(&m_indexTagsLock);
    const QList<int> tagIds = m_indexTags.values(indexTagId);
    for (int tagId : tagIds) {
        if (TagNode *tag = r ? r->tagNode(tagId) : nullptr)
            tag->indexOffset = value;
    }
}

// Plans a read for the first tag using this index and copies the outcome into the existing
// container. The container itself is kept because the group, the index table and possibly the
// queue point to it.
void CommConnection::replanIndexContainer(CMDContainer *c, int indexTagId, int value)
{
    TagNode *tag = nullptr;
    for (int t = 0; t < c->tagsCount() && !tag; ++t) {
        if (c->tagAt(t)->indexTagId == indexTagId)
            tag = c->tagAt(t);
    }
    if (!tag)
        return;
    QVector<CMDContainer *> out;
    plan(CmdOP_Read, &tag, 1, nullptr, 0, -1, 0, true, out);
    // If planning yields nothing, the container keeps its former commands and addresses.
    if (!out.isEmpty()) {
        const CMDContainer *fresh = out.first();
        c->updateCmdList(*fresh);
        c->setIndexTagOffset(value);
        c->start = fresh->start;
        c->area = fresh->area;
        c->unitSize = fresh->unitSize;
        c->count = fresh->count;
        c->bit = fresh->bit;
    }
    // The fresh containers served only as a source for the copy and were not queued, so they go
    // straight back.
    giveBack(out);
}

// Stores the error for the connection and passes it to the tags of the active groups without data.
// Inactive groups are left untouched.
void CommConnection::stampGroupsError(int code)
{
    const Error error(1, code);
    {
        QMutexLocker lock(&m_statusLock);
        m_error = error;
    }
    for (const Group &g : qAsConst(m_groups)) {
        if (!g.active)
            continue;
        for (CMDContainer *c : g.containers) {
            for (int t = 0; t < c->tagsCount(); ++t) {
                TagNode *tag = c->tagAt(t);
                // update takes the error by address, so every tag gets its own copy.
                Error e = error;
                tag->update(c->operationType(), &e, true, nullptr, 0);
                // The next real result is then seen as a change.
                markStale(tag->readError);
                markStale(tag->writeError);
            }
        }
    }
}

void CommConnection::markChanged()
{
    // The mark lasts until the next onError, which clears it before judging its own result.
    QMutexLocker lock(&m_statusLock);
    m_changed = 1;
}

// ---- requests --------------------------------------------------------------

bool CommConnection::queuePlan(QVector<CMDContainer *> &planned, const WriteInfo *write, bool *merged)
{
    QVector<CMDContainer *> mergedInto;
    // Merging with waiting requests is allowed only for a write whose caller waits; reads and
    // writeTags pass no WriteInfo and so stay separate.
    const bool merge = write && write->wait;
    const bool queued = m_driver && m_driver->enqueuePlan(planned, merge, &mergedInto);
    if (!queued) {
        giveBack(planned);
        return false;
    }
    if (merged)
        *merged = !mergedInto.isEmpty();
    giveBack(mergedInto);
    // From here on the queue holds these containers. Emptying the list keeps the caller from
    // giving them back as well.
    planned.clear();
    return true;
}

// Plans the reads and queues them; what cannot be queued goes back to the pool.
bool CommConnection::queueRead(TagNode **tags, int n, const ReadInfo &info)
{
    // A runtime read (200) is planned as a once read, except on protocol 17, which receives the
    // operation unchanged. Other operations pass through as they are.
    const CmdOPType op = static_cast<CmdOPType>(
        info.op == RuntimeReadOp && m_device->protocolId() != ProtocolKeepsReadOp ? CmdOP_OnceRead : info.op);
    QVector<CMDContainer *> out;
    const bool planned = plan(op, tags, n, nullptr, 0, -1, 0, false, out);
    for (CMDContainer *c : qAsConst(out)) {
        c->setConnection(this);
        c->setPriority(static_cast<quint8>(info.priority));
        c->forceCycle(true);
    }
    if (!planned || !queuePlan(out, nullptr, nullptr)) {
        // Covers a failed plan that still left containers in the list; after a refusal by
        // queuePlan the list is already empty.
        giveBack(out);
        return false;
    }
    return true;
}

bool CommConnection::readTag(TagNode *tag, const ReadInfo &info)
{
    if (!tag || !m_device)
        return false;
    if (m_stopped.load()) {
        // The refusal is written to the tag too, so that code watching its read error sees it and
        // not just the direct caller.
        tag->readError = RefusedError;
        return false;
    }
    refreshIndexOffsets(&tag, 1);
    registerIndexTags(&tag, 1);
    // Check and mark in one step: two callers never both plan the read.
    if (tag->readError.exchange(PendingError) == PendingError)
        return true;
    // After a refusal the pending mark has to go, or later reads of this tag would take it for a
    // request under way and return without queuing anything.
    if (!queueRead(&tag, 1, info)) {
        unmarkPending(tag->readError, RefusedError);
        return false;
    }
    return true;
}

// Plans the tags together. Those already pending are left out because the earlier request will
// answer them.
bool CommConnection::readTags(const QList<TagNode *> &tags, const ReadInfo &info)
{
    if (!m_device)
        return false;
    QVector<TagNode *> list;
    for (TagNode *tag : tags) {
        if (!tag)
            continue;
        if (m_stopped.load()) {
            tag->readError = RefusedError;
            continue;
        }
        if (tag->readError.exchange(PendingError) == PendingError)
            continue;
        list.append(tag);
    }
    if (m_stopped.load())
        return false;
    // Nothing left to plan counts as success: the tags are already being read, or the list held
    // none.
    if (list.isEmpty())
        return true;
    refreshIndexOffsets(list.constData(), list.size());
    registerIndexTags(list.constData(), list.size());
    if (!queueRead(list.data(), list.size(), info)) {
        unmarkPendingReads(list.constData(), list.size(), RefusedError);
        return false;
    }
    return true;
}

bool CommConnection::writeTag(TagNode *tag, const char *data, int len, const WriteInfo &info)
{
    if (!tag || !m_device || m_stopped.load())
        return false;
    // A bit tag whose physical type on the device is not 0 is written as a bit inside a larger
    // unit; otherwise it takes the ordinary path below.
    if (tag->dataType == BitType && m_device->tagPhysicalDataType(tag, CmdOP_Write) != 0) {
        WriteInfo bitInfo = info;
        bitInfo.op = CmdOP_WriteBit;
        return writeTagBit(tag, tag->bitOffset, tag->count, data, len, bitInfo);
    }
    // Marked before queuing, since the polling thread may store the result before this method
    // returns.
    tag->writeError = PendingError;
    tag->setWriteData(data, len);
    QVector<CMDContainer *> out;
    const bool planned = plan(static_cast<CmdOPType>(info.op), &tag, 1, data, len, tag->bitOffset, tag->count,
                              false, out);
    for (CMDContainer *c : qAsConst(out)) {
        c->setConnection(this);
        c->setPriority(static_cast<quint8>(info.priority));
        c->forceCycle(true);
        c->setMustWrite(info.mustWrite);
    }
    return queueTagWrite(tag, planned, out, info);
}

// A write the queue refuses must not stay marked as pending on its tag. The
// write mark comes first: the polling thread may answer the write before
// queuePlan returns.
bool CommConnection::queueTagWrite(TagNode *tag, bool planned, QVector<CMDContainer *> &out, const WriteInfo &info)
{
    // The returned value lets withdrawWrite undo the note if the queue refuses. Without a plan
    // nothing is noted, so nothing is withdrawn.
    const quint32 previous = planned ? tag->noteWriteQueued() : 0;
    if (!planned || !queuePlan(out, &info, nullptr)) {
        if (planned)
            tag->withdrawWrite(previous);
        giveBack(out);
        // The mark is replaced only if still pending, and the tag then shows that the write was
        // not queued.
        unmarkPending(tag->writeError, NotQueuedError);
        return false;
    }
    return true;
}

bool CommConnection::writeTagBit(TagNode *tag, int bit, int count, const char *data, int len,
                                 const WriteInfo &info)
{
    Q_UNUSED(count)   // a bit inside a word is written one bit at a time
    if (!tag || !m_device || m_stopped.load())
        return false;
    tag->setWriteData(data, len);
    QVector<CMDContainer *> out;
    // The count is fixed at 1 whatever the caller passed, so a tag with a count of 8 is still
    // planned as a single bit.
    const bool planned = plan(CmdOP_WriteBit, &tag, 1, data, len, bit, 1, false, out);
    // Must come before queueTagWrite: a mark set after queuing could cover an answer that has
    // already arrived.
    tag->writeError = PendingError;
    for (CMDContainer *c : qAsConst(out)) {
        c->setConnection(this);
        c->setPriority(static_cast<quint8>(info.priority));
        c->push_backBuffTags(data, len);
        c->forceCycle(true);
        c->setMustWrite(info.mustWrite);
    }
    return queueTagWrite(tag, planned, out, info);
}

// Writes several tags with one plan. The values come from the write data stored in the tags, so
// that must be set before the call.
bool CommConnection::writeTags(const QList<TagNode *> &tags, const WriteInfo &info)
{
    if (!m_device || m_stopped.load() || tags.isEmpty())
        return false;
    QVector<TagNode *> list;
    QByteArray data;
    for (TagNode *tag : tags) {
        if (!tag)
            continue;
        tag->writeError = PendingError;
        // Data and list grow in step: tags of 2 and 4 bytes give 6 bytes, the second value
        // starting at offset 2. Null tags are missing from both.
        data.append(tag->writeDataCopy());
        list.append(tag);
    }
    QVector<CMDContainer *> out;
    const bool planned = plan(static_cast<CmdOPType>(info.op), list.data(), list.size(), data.constData(),
                              data.size(), -1, 0, false, out);
    for (CMDContainer *c : qAsConst(out)) {
        c->setConnection(this);
        c->setPriority(static_cast<quint8>(info.priority));
        c->forceCycle(true);
        c->setMustWrite(info.mustWrite);
    }
    // Runs parallel to list, so that every tag gets its own earlier value back if the queue
    // refuses.
    QVector<quint32> previous;
    if (planned) {
        previous.reserve(list.size());
        for (TagNode *tag : qAsConst(list))
            previous.append(tag->noteWriteQueued());
    }
    if (!planned || !queuePlan(out, nullptr, nullptr)) {
        giveBack(out);
        for (int i = 0; i < list.size(); ++i) {
            if (planned)
                list.at(i)->withdrawWrite(previous.at(i));
            unmarkPending(list.at(i)->writeError, NotQueuedError);
        }
        return false;
    }
    return true;
}

int CommConnection::cancelUpdateReads()
{
    return m_driver ? m_driver->cancelUpdateReads(this) : 0;
}

CMDContainer *CommConnection::findPendingOnce(const CMDContainer *like) const
{
    // Compares by content and skips the container itself, which may already be in the list; like
    // must not be null.
    for (CMDContainer *waiting : m_pendingOnce) {
        if (waiting != like && waiting->equal(*like))
            return waiting;
    }
    return nullptr;
}

// ---- state -----------------------------------------------------------------

bool CommConnection::isCx400() const
{
    return m_driverName.contains("CX400TagsAccess");
}

QByteArray CommConnection::portName() const
{
    const UDRuntime::PhysicalDevice *t = transport();
    return t ? t->shortName() : QByteArray();
}

void CommConnection::report(const Error &error)
{
    if (CommRegistry *r = registry())
        r->reportConnectionStatus(id(), error);
}

void CommConnection::postOffline(int code)
{
    CommEvent event;
    event.type = CommEvent::Offline;
    event.connection = this;
    event.value = code;
    // An event that cannot be posted is only logged; the callers have already changed the state by
    // then.
    if (!m_driver || !m_driver->postEvent(std::move(event)))
        UD::UnifiedDevices::ud()->log(UD::LogDebug, QStringLiteral("m_offlineEvent.enqueue error!"));
}

// Turns the result of an exchange into a state change. Kind 1 can lead to offline, first answer or
// error; other kinds mean that the device answers. Results that leave the state as it is are
// neither counted nor reported.
void CommConnection::onError(const Error &e, CMDContainer *container)
{
    Q_UNUSED(container)
    bool changed = false;
    bool post = false;
    Error reported;
    {
        QMutexLocker lock(&m_statusLock);
        // Cleared first, so that the flag describes this result and not an earlier one, even when
        // the method returns early.
        m_changed = 0;
        if (m_stopped.load())
            return;
        int state = m_state.load();
        if (e.kind == 1) {
            if (e.code == OfflineCode) {
                if (state != StateOffline) {
                    state = StateOffline;
                    changed = post = true;
                }
            } else if (e.code == FirstAnswerCode) {
                if (state == StateUnknown) {
                    state = StateFirstAnswer;
                    changed = true;
                }
            } else if (e.code != Error::NotSent && (state == StateUnknown || state == StateConnected)) {
                // An ordinary error matters only when coming from unknown or connected. Further
                // errors in the error state change nothing, and an offline connection stays
                // offline.
                state = StateError;
                changed = post = true;
            }
        } else if (state != StateConnected && !(isCx400() && e.kind == 2 && state == StateError)) {
            // Any kind other than 1 counts as connected, with one exception: on a CX400, kind 2
            // does not end an existing error state.
            state = StateConnected;
            changed = true;
        }
        if (!changed)
            return;
        m_state.store(state);
        m_changed = 1;
        m_error = e;
        if (!e.isOk()) {
            if (CommRegistry *r = registry())
                m_errorSeq = r->incrementErrorCounter(portName());
            // Reached only on a change of state, so ten equal failures in a row raise the count by
            // one.
            ++m_errorCount;
        }
        m_stationNum = m_device ? static_cast<qint16>(m_device->propertyValue("stationNum").toInt()) : 0;
        reported = m_error;
    }
    // Reported from a copy after the lock is released, so a listener can call status() or error()
    // without meeting the held lock.
    report(reported);
    if (post)
        postOffline(e.code);
}

void CommConnection::setOnline(bool on)
{
    // Set before the groups are switched: new requests are refused at once, and activateGroup
    // reads this flag when it runs on the polling thread.
    m_stopped.store(!on);
    // Groups are switched on the polling thread, which owns them.
    if (m_driver) {
        const bool posted = m_driver->execute([this, on]() {
            const QList<int> keys = activeGroupKeys();
            for (int key : keys)
                activateGroup(key, on, false);
        });
        if (!posted)
            UD::UnifiedDevices::ud()->log(UD::LogDebug, QStringLiteral("m_grouopEvent.enqueue error!"));
    }
    if (on) {
        QMutexLocker lock(&m_statusLock);
        // Leaving offline for unknown lets the next result count as a change again; in the offline
        // state an ordinary error would be ignored.
        if (m_state.load() == StateOffline) {
            m_state.store(StateUnknown);
            m_changed = 1;
        }
        return;
    }
    Error reported;
    {
        QMutexLocker lock(&m_statusLock);
        // A connection that is already offline is not posted or reported a second time.
        if (m_state.load() == StateOffline)
            return;
        m_state.store(StateOffline);
        m_changed = 1;
        m_stationNum = m_device ? static_cast<qint16>(m_device->propertyValue("stationNum").toInt()) : 0;
        m_error = Error(1, OfflineCode);
        reported = m_error;
    }
    postOffline(OfflineCode);
    report(reported);
}

// Clears the error and the counters but not the state. A connection in the error state therefore
// does not count the next ordinary error, because that is no change.
void CommConnection::resetErrors()
{
    Error reported;
    {
        QMutexLocker lock(&m_statusLock);
        m_errorCount = 0;
        m_stationNum = 0;
        m_errorSeq = 0;
        m_error = Error();
        reported = m_error;
    }
    report(reported);
}

bool CommConnection::suspendPort(bool suspend)
{
    UDRuntime::PhysicalDevice *t = transport();
    // Without a transport or driver, or if the port is already in the wanted condition, there is
    // nothing to do, and that counts as success.
    if (!t || !m_driver || m_driver->isSuspended() == suspend)
        return true;
    if (suspend) {
        // The thread closes its transports itself when it ends; the port is
        // touched here only once no exchange can run on it.
        const bool ended = m_driver->stop(true);
        // The port counts as suspended even if the thread did not end in time; it is then left
        // open here and the result is false.
        m_driver->setSuspended(true);
        if (ended && t->isOpen())
            t->close();
        return ended;
    }
    m_driver->setSuspended(false);
    // Opened here only while no polling thread runs, and before start, so that two threads do not
    // handle the port at once.
    if (!m_driver->isRunning() && !t->isOpen())
        t->open();
    m_driver->start();
    return true;
}

// True means that the change was queued, not that it has been applied. The parameters are captured
// by value because the caller's object may be gone by then.
bool CommConnection::setComParameters(const ComParameters &parameters)
{
    UDRuntime::PhysicalDevice *t = transport();
    if (!t || !m_driver || !t->shortName().startsWith("COM") || !t->hasProperty("baudRate"))
        return false;
    return m_driver->execute([this, parameters]() { applyComParameters(parameters); });
}

void CommConnection::applyComParameters(const ComParameters &p)
{
    UDRuntime::PhysicalDevice *t = transport();
    if (!t)
        return;
    // A value other than 1 or 2 keeps the present setting: a request with 0 on a port set to 2
    // stays at 2.
    const int stopBits = p.stopBits == 1 ? 1 : p.stopBits == 2 ? 2 : t->propertyValue("stopBits").toInt();
    // Parity is compared by code, so "even" and "Even" are equal. Unchanged settings return below
    // without closing the port.
    const bool same = t->propertyValue("baudRate").toInt() == p.baudRate
                      && parityCode(t->propertyValue("parity")) == p.parity
                      && t->propertyValue("dataBits").toInt() == p.dataBits
                      && (t->propertyValue("stopBits").toInt() == 1 ? 1 : 2) == stopBits;
    if (same)
        return;
    // The serial device configures its driver from these properties when it
    // opens; the next exchange reopens the port.
    t->close();
    t->setProperty("baudRate", p.baudRate);
    t->setProperty("parity", QString::fromLatin1(parityText(p.parity)));
    t->setProperty("dataBits", int(p.dataBits));
    t->setProperty("stopBits", stopBits);
    t->setProperty("flowControl", QStringLiteral("Off"));
}

bool CommConnection::setIpAddress(const QString &text)
{
    UDRuntime::PhysicalDevice *t = transport();
    int parts[4];
    // The text is checked before queuing so that a malformed address is refused to the caller
    // directly; applyIpAddress parses it again for the numbers.
    if (!t || !m_driver || !t->hasProperty("ip") || !parseIp(text, parts))
        return false;
    return m_driver->execute([this, text]() { applyIpAddress(text); });
}

void CommConnection::applyIpAddress(const QString &text)
{
    UDRuntime::PhysicalDevice *t = transport();
    int parts[4];
    if (!t || !m_device || !parseIp(text, parts))
        return;
    // ipAddress reads these properties under the same lock, so it cannot see one of them changed
    // and the other not.
    QMutexLocker lock(&m_statusLock);
    if (m_device->propertyValue("IP_Address").toString() == text)
        return;
    m_device->setProperty("IP_Address", text);
    m_device->setProperty("URLAddress", text);
    t->setProperty("ip", QString::asprintf("%d.%d.%d.%d", parts[0], parts[1], parts[2], parts[3]));
    t->close();
}

QString CommConnection::ipAddress() const
{
    const UDRuntime::PhysicalDevice *t = transport();
    if (!t || !m_device || !t->hasProperty("ip"))
        return QString();
    QMutexLocker lock(&m_statusLock);
    const QString ip = m_device->propertyValue("IP_Address").toString();
    // IP_Address takes precedence; URLAddress is used only when the former is empty.
    return ip.isEmpty() ? m_device->propertyValue("URLAddress").toString() : ip;
}

// ---- free protocols ----------------------------------------------------------

bool CommConnection::isFreeProtocol() const
{
    return m_driverName == "Free UART protocol" || m_driverName == "Free TCP protocol";
}

// Sends raw bytes past the command queue, opening the transport if necessary. Returns -1 when
// refused or not opened, otherwise the result of the transport's write.
int CommConnection::freeWrite(const char *data, int len)
{
    UDRuntime::PhysicalDevice *t = transport();
    if (!t || !data || len <= 0 || !isFreeProtocol() || m_stopped.load() || (m_driver && m_driver->isSuspended()))
        return -1;
    if (!t->isOpen() && !t->open())
        return -1;
    return t->write(data, len);
}

int CommConnection::freeRead(char *buffer, int maxLen, int expected)
{
    UDRuntime::PhysicalDevice *t = transport();
    if (!t || !buffer || maxLen <= 0 || !isFreeProtocol() || m_stopped.load()
        || (m_driver && m_driver->isSuspended()))
        return -1;
    if (!t->isOpen() && !t->open())
        return -1;
    // With an expected length, UART data is read byte by byte until it is complete or a read
    // brings nothing. With expected 8 and maxLen 5 it stops at 5; if three bytes arrive, it
    // returns 3.
    if (m_driverName == "Free UART protocol" && expected > 0) {
        const int limit = qMin(expected, maxLen);
        int n = 0;
        while (n < limit && t->read(buffer + n, 1) == 1)
            ++n;
        return n;
    }
    // TCP, or UART without an expected length: one read takes what the transport delivers, up to
    // maxLen.
    return t->read(buffer, maxLen);
}
