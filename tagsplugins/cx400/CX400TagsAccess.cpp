/*
 * Reads and writes controller tags by name through a tag-access library. makeCmd() groups tags
 * into containers, and handleCmd() later runs each one as a read, a write or a single-bit write. A
 * container's tag names are encoded into a name array whose id is kept in the container's frame;
 * cyclic reads also keep the library's tag lists under that id, so names are not defined again
 * each cycle. Results reach the tags through update(), and a link fault drops all cached state and
 * closes the link.
 */
#include "CX400TagsAccess.h"

#include "AbstractCmd.h"
#include "AccessPhysical.h"
#include "Address.h"
#include "BlockFrameDevice.h"
#include "CMDContainer.h"
#include "EipLog.h"
#include "RuntimeUnifiedDevices.h"
#include "TagNode.h"

#include <QRegularExpression>
#include <QTextCodec>

#include <cstring>

using UDRuntime::CMDContainer;
using UDRuntime::Error;
using UDRuntime::TagNode;

namespace {

// Library codes that mean the link itself failed. mapError() gives them kind 1, which makes
// handleCmd() close the connection; a code missing here only fails the tags concerned.
constexpr int kLinkFaults[] = {0x10000100, 0x10000102, 0x10000104, 0x10000105,
                               0x10000200, 0x10000302, 0x10000501, 0x10000503};
// Handed to a tag as its value when the controller refuses access to it.
const QByteArray kRefusedValue = QByteArrayLiteral("#####");

bool isRead(CmdOPType op)
{
    return op == CmdOP_Read || op == CmdOP_OnceRead || op == CmdOP_OnceUpdateRead;
}

int tagBytes(const TagNode *tag)
{
    // Size of the whole tag, not of one element: a 4-byte type with a count of 10 gives 40.
    // writeContainer() cuts the write buffer by this number, so it must match what each tag put
    // into it.
    return UD::Address::dataTypeSize(tag->dataType) * tag->count;
}

} // namespace

CX400TagsAccess::CX400TagsAccess(int id)
    : UDRuntime::CommunicationDevice(id)
    , m_physical(std::make_unique<AccessPhysical>(this))
{
    setShortName("CX400TagsAccess");
    setFullKey("CommunicationDevice.Velanta.CX400TagsAccess");
    addProperty("URLAddress", QStringLiteral("192.168.1.100"));
    addProperty("Port", 4841);
    addProperty("TimeOut", 1000);
    addProperty("Interval", 1000);
    addProperty("ReadMode", 0);
    addProperty("MonitorTime", 1000);
    addProperty("User Name", QStringLiteral("user"));
    // No built-in credential: without a password the connect is the plain one. A
    // password given is never logged, and never sent (the verified connect is
    // refused, CIP having no log-on).
    addProperty("User Password", QString());
    addProperty("VerificationType", 0);
    addProperty("CodingFormat", QStringLiteral("GB2312"));
    // The call names the base class because the override here refuses every device and would leave
    // the link unset.
    CommunicationDevice::setPhysicalDevice(m_physical.get());
}

CX400TagsAccess::~CX400TagsAccess()
{
    // The lists are deleted while the link they were defined on still exists. The base class
    // pointer is cleared next, so it does not point at the link object destroyed after it.
    resetCaches();
    m_physicalDevice = nullptr;
    m_physical.reset();
}

bool CX400TagsAccess::setPhysicalDevice(UDRuntime::PhysicalDevice *)
{
    // The device brings its own link, so one offered from outside is refused.
    return false;
}

bool CX400TagsAccess::tagPhysicalInfo(const TagNode *tag, CmdOPType, AddrTypeInfo &info) const
{
    // Tags are reached by name, so there is no start offset, and the element count is the 16-bit
    // maximum. A bit tag reports unit size 0, and a null tag is sized as TagType_None.
    info.hmiStart = 0;
    info.protocolStart = 0;
    info.elementCount = 0xFFFF;
    info.unitSize = tag && tag->dataType == TagType_Bit ? 0 : UD::Address::dataTypeSize(tag ? tag->dataType : TagType_None);
    return true;
}

Error CX400TagsAccess::mapError(int code)
{
    if (code == 0)
        return Error();
    // 0x10000200 is in the table and gives kind 1; a nonzero code outside it gives kind 2, which
    // leaves the link open.
    for (int fault : kLinkFaults) {
        if (code == fault)
            return Error(1, code);
    }
    return Error(2, code);
}

// Adds the tag's index offset to the last index in the brackets. With offset 3, "Arr[2,5].Val" has
// "2,5" inside, 5 becomes 8 and the result is "Arr[2,8].Val". The name comes back unchanged when
// the tag is not indexed, when no member follows the brackets, when the index is not a number or
// when the sum is negative.
QString CX400TagsAccess::indexedName(const TagNode *tag)
{
    const QString &text = tag->addressText;
    if (!tag->indexed || tag->indexOffset == 0)
        return text;
    // The last bracket pair that a member follows.
    const int close = text.lastIndexOf(QLatin1String("]."));
    const int open = close < 0 ? -1 : text.lastIndexOf(QLatin1Char('['), close);
    if (open < 0)
        return text;
    const QString inside = text.mid(open + 1, close - open - 1);
    const int comma = inside.lastIndexOf(QLatin1Char(','));
    bool ok = false;
    const int number = inside.mid(comma + 1).trimmed().toInt(&ok);
    // Added in 64 bits, so a large index plus a large offset cannot overflow. A sum of 0 is still
    // a valid index.
    const qint64 sum = qint64(number) + tag->indexOffset;
    if (!ok || sum < 0)
        return text;
    // Without a comma the position is -1, so the left part ends right after the bracket: "A[4].B"
    // with offset 2 gives "A[6].B".
    return text.left(open + 1 + comma + 1) + QString::number(sum) + text.mid(close);
}

QByteArray CX400TagsAccess::encoded(const TagNode *tag) const
{
    QTextCodec *codec = QTextCodec::codecForName(m_codingFormat.toLatin1());
    const QString name = indexedName(tag);
    // An unknown codec name falls back to UTF-8. The bytes made here are also what refused names
    // are compared with, so both must come from the same encoding.
    return codec ? codec->fromUnicode(name) : name.toUtf8();
}

VelHandle CX400TagsAccess::handle() const
{
    return m_physical->handle();
}

// Fills store with pointers into the names from index first on. They are valid only while both
// names and store stay unchanged, so the callers keep both alive until the library call is over.
const char *const *CX400TagsAccess::pointersOf(const QVector<QByteArray> &names, int first, QVector<const char *> *store)
{
    store->clear();
    for (int i = first; i < names.size(); ++i)
        store->append(names.at(i).constData());
    return store->constData();
}

int CX400TagsAccess::listCount() const
{
    int n = 0;
    // One name array can own several lists, because a list holds only as many names as the library
    // says will fit.
    for (const QList<VelListHandle> &lists : m_listCache)
        n += lists.size();
    return n;
}

// ---------------------------------------------------------------- planning

bool CX400TagsAccess::makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<CMDContainer *> &out, bool)
{
    // Tags are taken in the given order and never sorted. A new container starts when the cycle
    // time, the index tag or the index offset differs from the previous tag's, so cycles of 1000,
    // 1000, 500 and 1000 give three containers.
    UDRuntime::UnifiedDevices *manager = UDRuntime::UnifiedDevices::current();
    if (!manager)
        return false;
    const CmdOPType op = info.operationType;
    const bool priority = isRead(op);
    const int readMode = propertyValue("ReadMode").toInt();
    const int monitorTime = propertyValue("MonitorTime").toInt();
    const QString coding = propertyValue("CodingFormat").toString();
    if (!coding.isEmpty())
        m_codingFormat = coding;
    CMDContainer *c = nullptr;
    qint64 cycle = 0;
    int indexTag = -1;
    int indexOffset = 0;
    for (int i = 0; i < info.tagCount; ++i) {
        TagNode *tag = info.tags ? info.tags[i] : nullptr;
        if (!tag)
            continue;
        // With ReadMode 1 cyclic reads all run at MonitorTime; once-only reads and writes keep the
        // tag's own cycle time.
        const qint64 tagCycle = op == CmdOP_Read && readMode == 1 ? monitorTime : qint64(qint32(tag->cycleTime));
        // A tag without an index takes over the values of the tag before it, so by itself it never
        // splits a container.
        const int tagIndex = tag->indexed ? tag->indexTagId : indexTag;
        const int tagOffset = tag->indexed ? tag->indexOffset : indexOffset;
        if (!c || tagCycle != cycle || tagIndex != indexTag || tagOffset != indexOffset) {
            c = manager->newContainer();
            UDRuntime::AbstractCmd *frame = c ? manager->newCmd(0) : nullptr;
            if (!frame) {
                // The container is not yet in out, so nobody else would release it. Containers
                // appended earlier stay in out although the call returns false.
                if (c)
                    manager->releaseContainer(c);
                return false;
            }
            c->addCmd(frame);
            // These fields describe the first tag of the group, except bit, which comes from the
            // request. The run methods below go by the tag list and read only bit from here.
            c->start = quint32(tag->address);
            c->area = quint32(tag->area);
            c->unitSize = quint8(tag->dataType);
            c->count = quint16(tagBytes(tag));
            c->bit = qint8(info.writeBit);
            out.append(c);
            c->setCycleTime(quint64(tagCycle));
            c->init(this, op);
        }
        cycle = tagCycle;
        indexTag = tagIndex;
        indexOffset = tagOffset;
        c->setPriority(priority ? 1 : 0);
        c->addTag(tag);
        // The data is copied now, in tag order, and writeContainer() cuts it up again in that same
        // order. A bit write copies nothing here; writeBit() fetches the data from the tag when it
        // runs.
        if (op == CmdOP_Write) {
            const QByteArray bytes = tag->writeDataCopy();
            c->push_backBuffTags(bytes.constData(), bytes.size());
        }
    }
    return true;
}

// ---------------------------------------------------------------- name arrays

int CX400TagsAccess::buildArray(const CMDContainer &container)
{
    NameArray array;
    array.blockSize = 4;
    for (int i = 0; i < container.tagsCount(); ++i) {
        const TagNode *tag = container.tagAt(i);
        array.tags.append(tag);
        array.names.append(encoded(tag));
        array.blockSize += array.names.last().size() + 1;
    }
    const int id = m_nextArray++;
    // arrayFor() uses 0 for "no array yet", so a counter that leaves the positive range restarts
    // at 1.
    if (m_nextArray <= 0)
        m_nextArray = 1;
    m_arrays.insert(id, array);
    return id;
}

// Finds the name array for a container in three steps: the id stored in the frame, then the cache
// if allowed, then a new array. Cyclic reads pass cache as true; once-only reads and writes pass
// false and free the array when done.
int CX400TagsAccess::arrayFor(CMDContainer &container, bool cache)
{
    UDRuntime::AbstractCmd *frame = container.cmdAt(0);
    QVector<const TagNode *> tags;
    for (int i = 0; i < container.tagsCount(); ++i)
        tags.append(container.tagAt(i));
    // An id counts only while its array exists and holds the same tag nodes in the same order.
    // After resetCaches() a frame still carries its old id, and this test is what rejects it.
    const auto fits = [&](int id) { return m_arrays.contains(id) && m_arrays.value(id).tags == tags; };
    if (frame->sendDataSize() == 4) {
        int id = 0;
        std::memcpy(&id, frame->sendData(), 4);
        if (fits(id))
            return id;
    }
    int id = 0;
    const TagNode *first = container.tagAt(0);
    // The cache key within a frame is the first tag's index offset, or 0 if that tag is not
    // indexed, so one frame can have an array per offset.
    const int indexValue = first && first->indexed ? first->indexOffset : 0;
    if (cache) {
        id = m_nameCache.value(frame).value(indexValue, 0);
        if (!fits(id))
            id = 0;
    }
    if (id == 0) {
        id = buildArray(container);
        if (cache)
            m_nameCache[frame][indexValue] = id;
    }
    // The frame's send data is used as storage for the id, 4 bytes in host order, which the size
    // check above recognises on the next call.
    frame->setSendData(&id, 4);
    return id;
}

void CX400TagsAccess::freeArray(int id)
{
    // take() removes the entry while handing over its lists, so no deleted handle stays in the
    // cache. A failed delete is only logged, and the array is removed all the same.
    for (VelListHandle list : m_listCache.take(id)) {
        const int r = DeleteTagList(list);
        if (r != 0)
            EipLog::plain(QStringLiteral("DeleteTagList error:%1").arg(r));
    }
    m_arrays.remove(id);
}

void CX400TagsAccess::resetCaches()
{
    // Names refused earlier get another chance once the link has been replaced.
    m_noAccess.clear();
    for (const QList<VelListHandle> &lists : qAsConst(m_listCache)) {
        for (VelListHandle list : lists)
            DeleteTagList(list);
    }
    m_listCache.clear();
    m_arrays.clear();
    m_nameCache.clear();
}

// ---------------------------------------------------------------- running

bool CX400TagsAccess::handleCmd(CMDContainer &container)
{
    // An empty container counts as handled. The methods below rely on this check, since they use
    // the first command and the first tag.
    if (container.cmdCount() == 0 || container.tagsCount() == 0)
        return true;
    const CmdOPType op = container.operationType();
    Error last;
    if (isRead(op))
        last = readContainer(container);
    else if (op == CmdOP_Write)
        last = writeContainer(container);
    else if (op == CmdOP_WriteBit)
        last = writeBit(container);
    if (last.kind == 1) {
        // A link fault: every list and refusal is forgotten, and the link opened anew.
        resetCaches();
        // Closing comes after the lists are deleted, because they were defined on this handle.
        m_physical->close();
    }
    // The result is true even after a failure; errors are reported through the tags and
    // updateError().
    return true;
}

void CX400TagsAccess::updateAll(CMDContainer &container, const Error &error, CmdOPType op)
{
    // Gives each tag the error without a value. update() takes a pointer to a non-const error, so
    // each tag gets its own copy, and the loop ends early once the device stops running.
    for (int i = 0; i < container.tagsCount() && isRuning(); ++i) {
        if (TagNode *tag = container.tagAt(i)) {
            Error e = error;
            tag->update(op, &e, container.isForceCycle(), nullptr, 0);
        }
    }
}

// Splits the names into as many lists as needed: with 50 names and room for 20, it defines lists
// of 20, 20 and 10. On failure it deletes the lists made so far, so the caller gets either usable
// lists or none. It sets updated when the tags have already received the error, which keeps
// readContainer() from updating them again.
Error CX400TagsAccess::defineLists(CMDContainer &container, const NameArray &array, QList<VelListHandle> *lists,
                                   bool *updated)
{
    const CmdOPType op = container.operationType();
    const TagNode *first = container.tagAt(0);
    const bool indexedFirst = first && first->indexed;
    const QByteArray firstName = array.names.value(0);
    // A name already refused is answered from memory, without asking the controller again in each
    // cycle.
    if (indexedFirst && m_noAccess.contains(firstName)) {
        const Error refused(2, VelNoAccess);
        updateAll(container, refused, op);
        *updated = true;
        return refused;
    }
    const auto fail = [&](const Error &e) {
        for (VelListHandle list : qAsConst(*lists))
            DeleteTagList(list);
        lists->clear();
        updateAll(container, e, op);
        *updated = true;
        return e;
    };
    QVector<const char *> pointers;
    int pos = 0;
    while (pos < array.names.size()) {
        int fit = 0;
        // The pointers start at the first name not yet placed, so the define call below can take
        // the leading fit entries as they are.
        const int measured = MeasureTags(handle(), pointersOf(array.names, pos, &pointers), array.names.size() - pos, &fit);
        if (measured != 0)
            return fail(mapError(measured));
        if (fit < 1)
            break;
        int code = 0;
        const VelListHandle list = DefineTagList(handle(), pointers.constData(), fit, int(container.cycleTime()), 0, &code);
        const Error e = mapError(code);
        if (!e.isOk() || list == 0) {
            if (indexedFirst && e.kind == 2) {
                // A refused indexed name is not defined again until a link fault.
                if (!m_noAccess.contains(firstName))
                    m_noAccess.append(firstName);
                return fail(Error(2, code));
            }
            if (list != 0) {
                EipLog::plain(QStringLiteral("DefineTagList error:%1").arg(code));
                DeleteTagList(list);
            }
            // A zero handle with a success code still counts as a failure. It is reported as no
            // access, because an OK error would make the tags look fine.
            return fail(e.isOk() ? Error(2, VelNoAccess) : e);
        }
        lists->append(list);
        pos += fit;
    }
    return Error();
}

Error CX400TagsAccess::readContainer(CMDContainer &container)
{
    const CmdOPType op = container.operationType();
    const bool cyclic = op == CmdOP_Read;
    // Only cyclic reads keep their array and lists; a once-only read builds them, uses them and
    // frees them below.
    const int id = arrayFor(container, cyclic);
    const NameArray array = m_arrays.value(id);
    QList<VelListHandle> lists = m_listCache.value(id);
    bool updated = false;
    bool failed = false;
    Error last;
    if (lists.isEmpty()) {
        last = defineLists(container, array, &lists, &updated);
        failed = !last.isOk();
    }
    // Position in the container of the current list's first tag. With lists of 20, 20 and 10
    // values it runs 0, 20, 40, so value 3 of the second list belongs to tag 23.
    int first = 0;
    for (VelListHandle list : qAsConst(lists)) {
        if (failed)
            break;
        const VelTagValue *values = nullptr;
        int count = 0;
        const int result = ReadTagListValue(list, &values, &count, 0);
        const char *const *refused = nullptr;
        // A list can be read successfully while some of its names are refused, so refusals are
        // checked tag by tag and do not set failed.
        const int refusedCount = GetNoAccessTags(list, &refused);
        last = mapError(result);
        if (result != 0) {
            updateAll(container, last, op);
            EipLog::plain(QStringLiteral("ReadTagListValue error:%1").arg(result));
            updated = failed = true;
            break;
        }
        for (int i = 0; i < count && first + i < container.tagsCount() && isRuning(); ++i) {
            TagNode *tag = container.tagAt(first + i);
            const QByteArray &name = array.names.at(first + i);
            bool isRefused = false;
            for (int k = 0; k < refusedCount && !isRefused; ++k)
                isRefused = name == refused[k];
            if (isRefused) {
                Error e(2, VelNoAccess);
                // The forced flag is always true here, whereas a normal value passes on the
                // container's own setting.
                tag->update(op, &e, true, kRefusedValue.constData(), kRefusedValue.size());
                EipLog::plain(QStringLiteral("NoAccessReadTags=[%1]").arg(indexedName(tag)));
            } else if (values[i].length == 0 || !values[i].data) {
                // A tag without data is only logged; update() is not called for it in this cycle.
                EipLog::plain(QStringLiteral("ReadArrayTags[%1] Value=0x00000000").arg(indexedName(tag)));
            } else {
                Error e = last;
                tag->update(op, &e, container.isForceCycle(), values[i].data, values[i].length);
            }
        }
        first += count;
        updated = true;
    }
    if (lists.isEmpty() && !updated)
        updateAll(container, last, op);
    // The connection's state follows its reads too, or its tags would never count as read.
    updateError(last, nullptr);
    if (!cyclic) {
        // Put into the cache first so that freeArray() deletes the lists together with the array.
        m_listCache.insert(id, lists);
        freeArray(id);
        // Clears the id from the frame, as its array no longer exists.
        container.cmdAt(0)->setSendDataSize(0);
    } else if (failed) {
        // Defined again on the next cycle.
        for (VelListHandle list : qAsConst(lists))
            DeleteTagList(list);
        // The deleted handles must leave the cache, or resetCaches() would delete them a second
        // time after a link fault. The name array stays, so the next cycle only has to define the
        // lists.
        m_listCache.remove(id);
    } else {
        m_listCache.insert(id, lists);
    }
    return last;
}

// Writes the tags in batches as large as the library accepts. The buffer holds the values back to
// back: with tags of 4, 2 and 40 bytes and two names fitting, the first call sends bytes 0 to 5
// and the second the 40 bytes from offset 6.
Error CX400TagsAccess::writeContainer(CMDContainer &container)
{
    const int id = arrayFor(container, false);
    const NameArray array = m_arrays.value(id);
    const QByteArray buffer(reinterpret_cast<const char *>(container.buffDataTags()), container.buffSizeTags());
    QVector<const char *> pointers;
    Error last;
    int pos = 0;
    int offset = 0;
    while (pos < array.names.size()) {
        int fit = 0;
        const int measured = MeasureTags(handle(), pointersOf(array.names, pos, &pointers), array.names.size() - pos, &fit);
        if (measured != 0) {
            last = mapError(measured);
            break;
        }
        if (fit < 1)
            break;
        QVector<int> sizes;
        int total = 0;
        for (int i = pos; i < pos + fit; ++i) {
            sizes.append(tagBytes(container.tagAt(i)));
            total += sizes.last();
        }
        // Stops before reading past the end of the buffer when the tags need more bytes than were
        // supplied. Batches already written stay written.
        if (offset + total > buffer.size()) {
            last = Error(2, VelBadArgument);
            break;
        }
        const QByteArray values = buffer.mid(offset, total);
        // The library gets one start pointer and a size per tag, so the values must lie together
        // without gaps. The copy in values has to live until the call returns.
        const char *start = values.constData();
        const int result = WriteTagsValue(handle(), pointers.constData(), fit, &start, sizes.constData());
        last = mapError(result);
        if (result != 0)
            EipLog::plain(QStringLiteral("WriteTagsValue error:%1").arg(result));
        int at = offset;
        // Each tag of the batch gets the batch's result and its own part of the buffer. A refused
        // batch does not end the outer loop, so the tags after it are still tried.
        for (int i = pos; i < pos + fit && isRuning(); ++i) {
            Error e = last;
            container.tagAt(i)->update(CmdOP_Write, &e, container.isForceCycle(), buffer.constData() + at,
                                       sizes.at(i - pos));
            at += sizes.at(i - pos);
        }
        updateError(last, nullptr);
        pos += fit;
        offset += total;
    }
    // No list is ever defined for a write, so this only drops the name array.
    freeArray(id);
    container.cmdAt(0)->setSendDataSize(0);
    return last;
}

// Changes one bit by reading the tag's current value, changing the bit in a copy and writing the
// whole value back. Only the container's first tag is used, with a list that exists just for this
// call.
Error CX400TagsAccess::writeBit(CMDContainer &container)
{
    TagNode *tag = container.tagAt(0);
    const QByteArray name = encoded(tag);
    const char *pointer = name.constData();
    int code = 0;
    const VelListHandle list = DefineTagList(handle(), &pointer, 1, 0, 0, &code);
    Error last = mapError(code);
    if (list == 0) {
        // Without a list there must be an error, so a success code is turned into no access here
        // as well.
        if (last.isOk())
            last = Error(2, VelNoAccess);
        updateError(last, nullptr);
        tag->update(CmdOP_Write, &last, container.isForceCycle(), nullptr, 0);
        return last;
    }
    const VelTagValue *values = nullptr;
    int count = 0;
    const int read = ReadTagListValue(list, &values, &count, 0);
    last = mapError(read);
    QByteArray word;
    if (read != 0) {
        EipLog::plain(QStringLiteral("CmdWriteBitInWord ReadTagListValue error:%1").arg(read));
    } else if (count < 1 || !values[0].data || values[0].length <= 0) {
        last = Error(2, VelNoAccess);
    } else {
        // A copy is needed because the bit is changed in place, while the library's value is const
        // and belongs to the list.
        word = QByteArray(values[0].data, values[0].length);
        const QByteArray image = tag->writeDataCopy();
        // The bit has to lie inside the value just read: for 2 bytes, 0 to 15. An empty image has
        // no bit to take, so nothing is written.
        if (image.isEmpty() || container.bit < 0 || container.bit >= word.size() * 8) {
            last = Error(2, VelBadArgument);
        } else {
            UDRuntime::BlockFrameDevice::updateBitMem(word.data(), image.constData(), container.bit, 1);
            const char *start = word.constData();
            const int size = word.size();
            const int written = WriteTagsValue(handle(), &pointer, 1, &start, &size);
            last = mapError(written);
            if (written != 0)
                EipLog::plain(QStringLiteral("CmdWriteBitInWord WriteTagsValue error:%1").arg(written));
        }
    }
    updateError(last, nullptr);
    // The tag gets the whole value, reported as a normal write. After a failed read the word is
    // empty and a null pointer is passed with size 0.
    tag->update(CmdOP_Write, &last, container.isForceCycle(), word.isEmpty() ? nullptr : word.constData(), word.size());
    // Reached on every path that got a list; the early return above has none to delete.
    DeleteTagList(list);
    return last;
}
