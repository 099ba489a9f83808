/*
 * Brings tag values from the devices and from the panel's register memory into the tag nodes. Read
 * requests go out through the communication interface; device reports come back through
 * commCallBack, are queued by post and reach the result handler when processPending drains the
 * queue. A successful read enters at tagReadSuccess, and readTag converts the node's read bytes
 * and updates value, connected flag, log, alarms and limits. Internal tags bypass the device and
 * are loaded from the registers. Tag state and the shared read buffer belong to this object's
 * thread, so applyRead moves work from other threads there.
 */
#include "TagReader.h"

#include "CommConnection.h"
#include "CommunicationDevice.h"
#include "CompatibleCommInterFace.h"
#include "DeviceResult.h"
#include "DeviceResultHandler.h"
#include "HMIMetaInfo.h"
#include "InternalTagRegisters.h"
#include "PhysicalDevice.h"
#include "TagNode.h"
#include "TagOnlineOverride.h"
#include "TagScaling.h"
#include "TagServiceHooks.h"
#include "TagUpdateInfo.h"
#include "TagUpdateQueue.h"
#include "TagValueConverter.h"
#include "TagWriter.h"
#include "UtilsHelper.h"

#include <QDebug>
#include <QMetaObject>
#include <QThread>
#include <QVarLengthArray>

#include <algorithm>
#include <limits>

namespace {

// The state of an exchange still under way: the waits and finished checks below compare the node's
// read or write error with it.
constexpr UDRuntime::Error Pending(1, 4);
constexpr int OffSerialExtraMs = 4000;
constexpr int ConnectedState = 3;

// Internal tags are read from any thread: their bytes stay on the stack.
using InternalBuffer = QVarLengthArray<char, 64>;

ReadInfo onceRead(bool wait)
{
    ReadInfo info;
    info.op = 103;
    info.priority = 1;
    info.wait = wait;
    return info;
}

// Guards against a null node, a node with a negative id, and a lookup that yields a node of
// another id.
bool exists(const UDRuntime::TagNode *node, int tagId)
{
    return node && node->id >= 0 && node->id == tagId;
}

void cantFindTag(const char *function, int line, int tagId)
{
    qDebug().noquote() << "PanelRuntimeService" << function << line << QStringLiteral("can't find PLCTagId=%1").arg(tagId);
}

} // namespace

TagReader::TagReader(TagServiceHooks &hooks, TagWriter &writer, QObject *parent)
    : QObject(parent)
    , m_hooks(hooks)
    , m_writer(writer)
    , m_results(new DeviceResultHandler(hooks, *this))
    , m_queue(new TagUpdateQueue([this](const DeviceResult &result) { m_results->handle(result); }))
{
}

TagReader::~TagReader() = default;

// ---- device callback ---------------------------------------------------------

void TagReader::commCallBack(void *reader, const TagUpdateInfo *info)
{
    // The callback carries its reader as an untyped pointer, so it must be registered with a
    // TagReader; a null reader or null info is ignored.
    if (reader && info)
        static_cast<TagReader *>(reader)->post(*info);
}

void TagReader::post(const TagUpdateInfo &info)
{
    // The info is copied into the result, so the caller's object need not outlive this call.
    DeviceResult result;
    result.info = info;
    if (info.kind == TagUpdateInfo::ConnectionStatus) {
        // The state that caused the report, not the one the service thread
        // would find later.
        if (const CommConnection *connection = m_hooks.connection(info.id)) {
            result.status = connection->status();
            result.connectionExists = true;
        }
    }
    m_queue->post(result);
}

void TagReader::processPending()
{
    m_queue->drain();
}

const DeviceResultHandler &TagReader::results() const
{
    return *m_results;
}

// ---- read requests -----------------------------------------------------------------

int TagReader::requestTagRead(int tagId, const ReadInfo &info)
{
    UDRuntime::TagNode *node = m_hooks.tagNode(tagId);
    if (!exists(node, tagId))
        return 0;
    // Internal tags have no device to ask, so the request counts as accepted without any read.
    if (node->internal)
        return 1;
    CompatibleCommInterFace *comm = m_hooks.commInterFace();
    const bool accepted = comm && comm->readTag(node, info) == 0;
    // Waiting does not change the answer: 1 means the request was accepted, even if the read then
    // fails or times out.
    if (accepted && info.wait)
        waitTagDone(node, Read, -1);
    return accepted ? 1 : 0;
}

void TagReader::requestTagReadForced(int tagId, int)
{
    UDRuntime::TagNode *node = m_hooks.tagNode(tagId);
    if (!exists(node, tagId) || node->internal)
        return;
    // The hold lasts until this method returns. The request is made without waiting, so the tag is
    // forced online while the request is handed over, not until its result arrives.
    const TagOnlineOverride online(node, true);
    requestTagRead(tagId, onceRead(false));
}

int TagReader::requestTagByName(const QString &name)
{
    if (name.isEmpty())
        return -1;
    const int tagId = m_hooks.tagIdByName(name);
    UDRuntime::TagNode *node = m_hooks.tagNode(tagId);
    if (tagId < 0 || !exists(node, tagId))
        return -1;
    if (node->internal)
        return tagId;
    // The outcome of the read is not checked here: the id is returned even after a failure, and
    // readTag decides from the node's error state whether the bytes count.
    requestTagRead(tagId, onceRead(true));
    applyRead(tagId, false);
    return tagId;
}

// Reads a list of device tags with one call per connection. The list is checked as a whole first:
// one unknown or internal tag makes it return 0 before anything is requested.
int TagReader::readTags(const QList<int> &tagIds, const ReadInfo &info)
{
    QVector<UDRuntime::TagNode *> nodes;
    nodes.reserve(tagIds.size());
    for (int tagId : tagIds) {
        UDRuntime::TagNode *node = m_hooks.tagNode(tagId);
        if (!exists(node, tagId) || node->internal)
            return 0;
        nodes.append(node);
    }
    CompatibleCommInterFace *comm = m_hooks.commInterFace();
    if (!comm || nodes.isEmpty())
        return 0;
    // The grouping below needs tags of one connection side by side; within a connection they run
    // by area, then address. Connections 2, 1, 2 become 1, 2, 2 and give two calls instead of
    // three.
    std::stable_sort(nodes.begin(), nodes.end(), [](const UDRuntime::TagNode *a, const UDRuntime::TagNode *b) {
        if (a->connectionId != b->connectionId)
            return a->connectionId < b->connectionId;
        return a->area != b->area ? a->area < b->area : a->address < b->address;
    });
    bool accepted = true;
    for (int first = 0; first < nodes.size();) {
        int last = first;
        while (last < nodes.size() && nodes.at(last)->connectionId == nodes.at(first)->connectionId)
            ++last;
        const QList<UDRuntime::TagNode *> group = nodes.mid(first, last - first).toList();
        // A refused group does not stop the following ones, so a return of 0 can still mean that
        // other connections have accepted their reads.
        if (comm->readTags(nodes.at(first)->connectionId, group, info) != 0)
            accepted = false;
        first = last;
    }
    // Waiting starts after all groups are handed over, so the connections can work while the first
    // tag is awaited. Each tag gets its own time limit, so the limits can add up.
    if (info.wait) {
        for (UDRuntime::TagNode *node : qAsConst(nodes))
            waitTagDone(node, Read, -1);
    }
    return accepted ? 1 : 0;
}

int TagReader::refreshTag(int tagId, const ReadInfo &info)
{
    UDRuntime::TagNode *node = m_hooks.tagNode(tagId);
    if (!exists(node, tagId))
        return 0;
    if (!node->internal)
        return requestTagRead(tagId, info);
    // An array is set directly on its node, while a scalar goes through the writer, so the two
    // take different paths to the same register memory.
    if (node->arrayCount >= 2)
        reloadInternalArray(node);
    else
        refreshInternalScalar(node);
    return 1;
}

int TagReader::refreshTags(const QList<int> &tagIds, const ReadInfo &info)
{
    QList<int> deviceTags;
    for (int tagId : tagIds) {
        const UDRuntime::TagNode *node = m_hooks.tagNode(tagId);
        if (exists(node, tagId) && node->internal)
            refreshTag(tagId, info);
        else
            deviceTags.append(tagId);
    }
    return deviceTags.isEmpty() ? 1 : readTags(deviceTags, info);
}

// Cancelling works by connection, so the tag ids serve only to collect the connections, each once.
// With no device tag in the list nothing is cancelled and the result is 1.
int TagReader::cancelUpdateReads(const QList<int> &tagIds)
{
    QList<int> connections;
    for (int tagId : tagIds) {
        const UDRuntime::TagNode *node = m_hooks.tagNode(tagId);
        if (exists(node, tagId) && !node->internal && !connections.contains(node->connectionId))
            connections.append(node->connectionId);
    }
    CompatibleCommInterFace *comm = m_hooks.commInterFace();
    bool all = true;
    for (int connectionId : qAsConst(connections))
        all = comm && comm->cancelUpdateReads(connectionId) != 0 && all;
    return all ? 1 : 0;
}

void TagReader::reapplyTagValue(int tagId)
{
    UDRuntime::TagNode *node = m_hooks.tagNode(tagId);
    if (!exists(node, tagId))
        return;
    // A value is stored from a read only while the node is online, so the tag is held online here;
    // saved() still tells the earlier setting.
    const TagOnlineOverride online(node, true);
    if (!node->internal)
        applyRead(tagId, false);
    else if (!online.saved())
        refreshTag(tagId, onceRead(false));
}

// ---- waiting and state -----------------------------------------------------------

int TagReader::defaultWaitMs(const UDRuntime::TagNode *node) const
{
    // Without a connection or device the wait is 0, which makes waitTagDone return the current
    // state at once.
    const CommConnection *connection = node ? m_hooks.connection(node->connectionId) : nullptr;
    if (!connection || !connection->device())
        return 0;
    const UDRuntime::CommunicationDevice *device = connection->device();
    const int timeout = qMax(0, device->propertyValue("timeout").toInt());
    // The device sends a request once and then resends it up to
    // "resendCounts" times: the wait covers every attempt.
    const int attempts = qMax(0, device->propertyValue("resendCounts").toInt()) + 1;
    // With a timeout of 3000 and resendCounts of 2 there are 3 attempts, so 9000 ms; a transport
    // whose short name does not start with COM gets 13000 ms. The sum is kept in 64 bits and
    // capped at the int maximum, so large settings cannot wrap to a negative wait.
    qint64 ms = qint64(timeout) * attempts;
    const UDRuntime::PhysicalDevice *transport = connection->transport();
    if (!transport || !transport->shortName().startsWith("COM"))
        ms += OffSerialExtraMs;
    return int(qMin<qint64>(ms, std::numeric_limits<int>::max()));
}

// Blocks the calling thread until the exchange leaves the pending state, the limit runs out or the
// service stops. A negative timeout selects the default. It returns true only for a finished
// exchange without error, so a timeout and a device error look the same to the caller.
bool TagReader::waitTagDone(UDRuntime::TagNode *node, Which which, int timeoutMs)
{
    if (!node || m_hooks.isStopping() || !m_hooks.connection(node->connectionId))
        return false;
    const int limit = timeoutMs < 0 ? defaultWaitMs(node) : timeoutMs;
    auto state = [node, which] { return which == Write ? node->writeError.load() : node->readError.load(); };
    int remaining = limit;
    int slept = 0;
    while (!m_hooks.isStopping() && remaining > 0 && state() == Pending) {
        // The next sleep is derived from the last one. The limit counts requested sleep times, not
        // measured ones, so the real wait can be longer.
        slept = UtilsHelper::getSleepTime(slept);
        UtilsHelper::sleep(slept);
        remaining -= slept;
    }
    return !m_hooks.isStopping() && state().isOk();
}

int TagReader::waitTagWritten(int tagId)
{
    UDRuntime::TagNode *node = m_hooks.tagNode(tagId);
    if (!exists(node, tagId))
        return 0;
    if (node->internal) {
        UtilsHelper::sleep(1);
        return 1;
    }
    return waitTagDone(node, Write, -1) ? 1 : 0;
}

// Returns 0 only while the write is pending. A failed write also counts as completed, as does an
// unknown or internal tag, so a caller that polls comes to an end.
int TagReader::isWriteCompleted(int tagId)
{
    const UDRuntime::TagNode *node = m_hooks.tagNode(tagId);
    CompatibleCommInterFace *comm = m_hooks.commInterFace();
    if (!exists(node, tagId) || node->internal || !comm)
        return 1;
    const int state = comm->tagWriteState(node);
    if (state == Pending.code)
        return 0;
    // Only a successful write has the node's read bytes applied again.
    if (state == 0)
        applyRead(tagId, false);
    return 1;
}

bool TagReader::isArrayTagFinishReading(int tagId) const
{
    const UDRuntime::TagNode *node = m_hooks.tagNode(tagId);
    // An unknown tag counts as finished, and so does a failed read; the caller learns nothing here
    // about success.
    return !exists(node, tagId) || node->readError != Pending;
}

bool TagReader::isArrayTagFinishWritting(int tagId) const
{
    const UDRuntime::TagNode *node = m_hooks.tagNode(tagId);
    return !exists(node, tagId) || node->writeError != Pending;
}

// ---- array values ----------------------------------------------------------------------

int TagReader::arrayTagValue(int tagId, QList<QVariant> &values)
{
    UDRuntime::TagNode *node = m_hooks.tagNode(tagId);
    if (!exists(node, tagId))
        return 0;
    if (node->internal)
        reloadInternalArray(node);
    // On a return of 0 the caller's list is left as it was; arrayTagDoubles differs, as it clears
    // its list first.
    if (!node->connected)
        return 0;
    values = node->value().toList();
    return 1;
}

int TagReader::arrayTagDoubles(int tagId, QList<double> *values)
{
    if (!values)
        return 0;
    values->clear();
    QList<QVariant> list;
    if (!arrayTagValue(tagId, list))
        return 0;
    values->reserve(list.size());
    for (const QVariant &v : qAsConst(list))
        values->append(v.toDouble());
    return 1;
}

// ---- internal tags ---------------------------------------------------------------------

// The bytes of an internal tag, read from the register memory (zeros beyond them).
static bool readInternalBytes(TagServiceHooks &hooks, UDRuntime::TagNode *node, InternalBuffer &buffer)
{
    const int count = InternalTagRegisters::unitCount(node, node->byteSize());
    // Register memory is read in whole units, so the buffer may have to exceed the tag: a 1-byte
    // tag in word memory takes one word, hence 2 bytes.
    buffer.resize(qMax(node->byteSize(), InternalTagRegisters::bufferBytes(node, count)));
    // QVarLengthArray leaves new chars uninitialised on resize, so they are cleared before the
    // read.
    std::fill(buffer.begin(), buffer.end(), char(0));
    RegAddr addr = InternalTagRegisters::address(node, count);
    return hooks.readInternalRegisters(addr, buffer.data(), buffer.size()) >= 0;
}

void TagReader::reloadInternalArray(UDRuntime::TagNode *node)
{
    const int length = node->byteSize();
    InternalBuffer buffer;
    // When the registers cannot be read, the node keeps its former value.
    if (!readInternalBytes(m_hooks, node, buffer))
        return;
    node->setValue(TagValueConverter::toArray(buffer.data(), buffer.size(), node->dataType,
                                              length, qMax(1, node->arrayCount)));
}

void TagReader::refreshInternalScalar(UDRuntime::TagNode *node)
{
    const int length = node->byteSize();
    InternalBuffer buffer;
    if (!readInternalBytes(m_hooks, node, buffer))
        return;
    bool ok = false;
    const QVariant value =
        TagValueConverter::toValue(buffer.data(), buffer.size(), node->dataType, length, 0, &ok);
    // The value goes through the writer rather than straight into the node; if the bytes do not
    // convert, nothing is written.
    if (ok)
        m_writer.writeTagValue(node->id, value, TagWriter::standardWrite());
}

// ---- applying results ---------------------------------------------------------------------

void TagReader::applyRead(int tagId, bool quiet)
{
    // On the owning thread the value is applied before this returns. From another thread the call
    // is only queued, so the node may still hold its old value when the caller goes on.
    if (QThread::currentThread() == thread()) {
        readTag(tagId, quiet);
        return;
    }
    // Tag state belongs to the service's thread: hand the work over there.
    QMetaObject::invokeMethod(this, [this, tagId, quiet] { readTag(tagId, quiet); }, Qt::QueuedConnection);
}

bool TagReader::isValidRead(const UDRuntime::TagNode *node) const
{
    const CommConnection *connection = m_hooks.connection(node->connectionId);
    if (!connection || connection->connectionState() != ConnectedState)
        return false;
    // A successful write says nothing about whether the tag can be read.
    return node->readError.isOk() || node->readError == Pending;
}

void TagReader::readTag(int tagId, bool quiet)
{
    UDRuntime::TagNode *node = m_hooks.tagNode(tagId);
    if (!node || node->id != tagId) {
        cantFindTag("readTag", __LINE__, tagId);
        return;
    }
    // An internal tag's value lives in the register memory, not in read bytes.
    if (node->internal)
        return;
    const bool valid = isValidRead(node);
    const int length = node->byteSize();
    // The buffer is a member reused by each read, which is why this must run on the object's
    // thread. It has at least one byte, even for a tag of length 0.
    m_readBuffer.resize(size_t(qMax(1, length)));
    const int size = node->copyReadData(m_readBuffer.data(), int(m_readBuffer.size()));
    if (node->arrayCount > 1) {
        readArrayTag(node, valid, size, quiet);
        return;
    }
    bool ok = false;
    const QVariant value = TagValueConverter::toValue(m_readBuffer.data(), size, node->dataType, length, 0, &ok);
    // Bytes that do not convert are treated like a failed read: the tag becomes disconnected and
    // keeps its value.
    applyScalarRead(tagId, value, valid && ok, quiet);
}

void TagReader::readArrayTag(UDRuntime::TagNode *node, bool valid, int size, bool quiet)
{
    node->connected = valid;
    const QVariantList list = TagValueConverter::toArray(m_readBuffer.data(), size, node->dataType, node->byteSize(),
                                                         node->arrayCount);
    bool trendFlag = false;
    if (!node->internal && (node->dataType == TagType_Int16 || node->dataType == TagType_UInt16)
        && m_hooks.isTrendManageTag(node->id) && !list.isEmpty())
        trendFlag = (list.last().toInt() & 0x8000) != 0;
    // Bytes of a failed read are not the device's values.
    if (node->online && valid)
        node->setValue(list);
    // The limit handling does not depend on the online flag, so it also runs for an offline tag
    // whose value was not stored.
    if (!quiet && trendFlag && valid)
        m_hooks.handleArrayTagLimit(node->id, QVariant(node->arrayCount), false);
}

void TagReader::applyScalarRead(int tagId, QVariant value, bool valid, bool quiet)
{
    UDRuntime::TagNode *node = m_hooks.tagNode(tagId);
    if (!exists(node, tagId))
        return;
    // The former state must be taken before it is overwritten, as the changes between connected
    // and disconnected are recognised from it.
    const bool wasConnected = node->connected;
    node->connected = valid;
    if (!valid) {
        // Only the change to disconnected is reported; further failed reads end here silently. The
        // node's value stays as it was.
        if (wasConnected)
            m_hooks.limitDisposal(node, value, true, false);
        return;
    }
    // Scaling comes before the comparison, because the node holds the scaled value; comparing the
    // raw one would report changes that did not happen.
    TagScaling scaling;
    if (m_hooks.tagScaling(tagId, &scaling) && scaling.isUsable())
        value = scaling.toEngineering(value.toDouble(), node->dataType);
    const QVariant current = node->value();
    if (value != current) {
        const QVariant old = current;
        if (node->online && m_hooks.updateTagNodeValue(node, value, true)) {
            // Logging follows only a stored change. Mode 0 logs the first value too, while mode 3
            // skips it because there is no valid old value yet.
            if (node->logMode == 0 || (node->logMode == 3 && old.isValid()))
                m_hooks.dataLog(node, value);
        }
        // The first value has no predecessor, so it is passed as its own old value.
        m_hooks.alarmDisposal(node, old.isValid() ? old : value);
        m_hooks.limitDisposal(node, old, true, quiet);
    } else if (!wasConnected) {
        // The value is the same after a reconnect, but limits and alarms are evaluated again
        // because the connection was down. An unchanged value on a tag that stayed connected
        // triggers nothing.
        m_hooks.limitDisposal(node, value, true, false);
        m_hooks.alarmDisposal(node, value);
    }
}

void TagReader::tagReadSuccess(int tagId)
{
    // The type is tested first because takePreReadTag removes the tag from the list. Its first
    // success is therefore applied quietly, and later ones take the normal path.
    if (HMIMetaInfo::preReadType() == 1 && m_results->takePreReadTag(tagId)) {
        readTag(tagId, true);
        return;
    }
    readTag(tagId, false);
}

void TagReader::tagReadErrorToItem(int errorKind, int tagId)
{
    const UDRuntime::TagNode *node = m_hooks.tagNode(tagId);
    if (!node || node->id != tagId) {
        cantFindTag("slot_tagReadErrorToItem", __LINE__, tagId);
        return;
    }
    // Only the error kind is passed on; the node's value and connected flag are not touched here.
    m_hooks.emitTagErrorType(tagId, errorKind);
}
