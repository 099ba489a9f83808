/*
 * Copies runs of elements between tags, or between a tag and a byte array, and rewrites values
 * with their bytes reordered. Block copies resolve each side to a window clamped to what the tag
 * or its memory area holds, then read and write it: internal memory through the hooks, device
 * memory through a registered clone and a wait. Reordering handles either a single value through
 * the tag writer or a run of array elements through two clones. Block copies return an element
 * count, 0 or a negative code; reorders return 1 or 0.
 */
#include "TagBlockCopier.h"

#include "CloneTagNodeSingleton.h"
#include "CompatibleCommInterFace.h"
#include "ReadInfo.h"
#include "RegAddr.h"
#include "RegisterMemory.h"
#include "TagAreaInfo.h"
#include "TagNode.h"
#include "TagReader.h"
#include "TagServiceHooks.h"
#include "TagWriter.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

// Both ids of a reorder must reach this value for more than one element to be handled.
constexpr int FirstElementId = 200000;
// Outside the bit area, internal addresses count 2-byte words. InternalSpan is the exclusive end
// that block copies measure their room against, so the highest start, 0xFFFE, leaves one word.
constexpr int HighestInternalStart = 0xFFFE;
constexpr int InternalSpan = 0xFFFF;
constexpr int ElementMemoryWords = 131072;
constexpr int ElementWaitMs = 3000;
constexpr int MaxElementBytes = 512;

// `wait` is off because the callers wait themselves, on the clone and with their own time limit.
ReadInfo urgentOnceRead()
{
    ReadInfo info;
    info.op = CmdOP_OnceRead;
    info.priority = 2;
    info.wait = false;
    return info;
}

int clampCount(qint64 wanted, qint64 room)
{
    // A negative room, as when an offset lies past the tag's count, becomes 0. The narrowing to
    // int comes last, once the result can no longer exceed the wanted count.
    return int(std::max<qint64>(0, std::min(wanted, room)));
}

// The element index of an array-element name "base[i]"; -1 when the name is
// not of that form.
int elementIndex(const QString &name, QString *base)
{
    const int open = name.lastIndexOf(QLatin1Char('['));
    // Asks for a base name and at least one digit: "a[7]" passes, "[7]" and "a[]" do not. The last
    // bracket counts, so "m[2][5]" is element 5 of "m[2]".
    if (open < 1 || !name.endsWith(QLatin1Char(']')) || name.size() - open < 3)
        return -1;
    const QStringRef digits = name.midRef(open + 1, name.size() - open - 2);
    for (const QChar c : digits) {
        // isDigit also accepts digits of other scripts, hence the ASCII test. A sign is refused
        // here, although toInt would take it.
        if (!c.isDigit() || c.unicode() > 0x7F)
            return -1;
    }
    bool ok = false;
    const int index = digits.toInt(&ok);
    if (!ok)
        return -1;
    *base = name.left(open);
    return index;
}

// A value in the native little-endian form of its own type; 0 bytes for a
// value that is not a number.
int valueBytes(const QVariant &value, char *out)
{
    auto put = [out](auto v) {
        qToLittleEndian(v, out);
        return int(sizeof(v));
    };
    // The cast to int lets types outside QVariant::Type, such as Float, be matched. Long takes 8
    // bytes whatever its size on the platform. Bool and texts fall to the default.
    switch (int(value.type())) {
    case QMetaType::Char:
    case QMetaType::SChar:
        return put(qint8(value.toInt()));
    case QMetaType::UChar:
        return put(quint8(value.toUInt()));
    case QMetaType::Short:
        return put(qint16(value.toInt()));
    case QMetaType::UShort:
        return put(quint16(value.toUInt()));
    case QMetaType::Int:
        return put(qint32(value.toInt()));
    case QMetaType::UInt:
        return put(quint32(value.toUInt()));
    case QMetaType::Long:
    case QMetaType::LongLong:
        return put(qint64(value.toLongLong()));
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return put(quint64(value.toULongLong()));
    case QMetaType::Float:
        return put(value.toFloat());
    case QMetaType::Double:
        return put(value.toDouble());
    default:
        return 0;
    }
}

// Inverse of valueBytes. `like` must be a value that valueBytes accepted, since another type would
// be read as the 8 bytes of a double.
QVariant valueFromBytes(const QVariant &like, const char *in)
{
    switch (int(like.type())) {
    case QMetaType::Char:
    case QMetaType::SChar:
        return QVariant::fromValue(qFromLittleEndian<qint8>(in));
    case QMetaType::UChar:
        return QVariant::fromValue(qFromLittleEndian<quint8>(in));
    case QMetaType::Short:
        return QVariant::fromValue(qFromLittleEndian<qint16>(in));
    case QMetaType::UShort:
        return QVariant::fromValue(qFromLittleEndian<quint16>(in));
    case QMetaType::Int:
        return QVariant(qFromLittleEndian<qint32>(in));
    case QMetaType::UInt:
        return QVariant(qFromLittleEndian<quint32>(in));
    case QMetaType::Long:
    case QMetaType::LongLong:
        return QVariant(qFromLittleEndian<qint64>(in));
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return QVariant(qFromLittleEndian<quint64>(in));
    case QMetaType::Float:
        return QVariant(qFromLittleEndian<float>(in));
    default:
        return QVariant(qFromLittleEndian<double>(in));
    }
}

// Reads the bytes in the destination's type, not the source's; `in` must hold as many bytes as
// that type has. Other types give an invalid variant, which invertValue treats as a failure.
QVariant narrowValue(const char *in, TagDataType type)
{
    switch (type) {
    case TagType_Int8:
        return QVariant(int(qint8(in[0])));
    case TagType_UInt8:
        return QVariant(uint(quint8(in[0])));
    case TagType_Int16:
        return QVariant(int(qFromLittleEndian<qint16>(in)));
    case TagType_UInt16:
        return QVariant(uint(qFromLittleEndian<quint16>(in)));
    case TagType_Int32:
        return QVariant(qFromLittleEndian<qint32>(in));
    case TagType_UInt32:
        return QVariant(qFromLittleEndian<quint32>(in));
    case TagType_Float:
        return QVariant(qFromLittleEndian<float>(in));
    default:
        return QVariant();
    }
}

} // namespace

// One side of a copy, as the caller names it.
struct TagBlockCopier::Block
{
    int tagId = -1;
    int offset = 0;
    int count = 0;
    // True for the side whose length is the tag's own count (the array in readArray and
    // writeArray); false for the side that may run on to the end of its memory area.
    bool bounded = false;
};

// The elements a side reaches: start address, element size and count, bytes.
struct TagBlockCopier::Window
{
    UDRuntime::TagNode *node = nullptr;
    int start = 0;
    int elementSize = 0;
    int count = 0;
    int byteSize = 0;
    int unitSize = 0;        // device side: bytes per device unit, 0 for bits
    bool internal = false;
    bool source = true;

    int bytesFor(int n) const
    {
        // Bit memory uses one buffer byte per bit: 6 elements take 6 bytes there, but 24 in word
        // memory with 4-byte elements.
        const bool bitUnits = internal ? node->area == RegisterMemory::BitArea : unitSize == 0;
        return bitUnits ? n : elementSize * n;
    }
};

// A registered clone of a tag for one device exchange of a window (a block
// copy, or one side of an element reorder, re-addressed to its first element).
class TagBlockCopier::ElementSide
{
public:
    ElementSide() : clone(new UDRuntime::TagNode)
    {
        UDRuntime::CloneTagNodeSingleton::instance()->insertCloneTagNode(clone, {});
    }
    // Runs on early returns too, so a refused or timed-out exchange needs no release of its own.
    ~ElementSide()
    {
        UDRuntime::CloneTagNodeSingleton *clones = UDRuntime::CloneTagNodeSingleton::instance();
        clones->setCloneTagNodeFuncState(clone, false);
        // Deleted now, or by the device manager once a pending exchange ends.
        clones->releaseCloneTagNode(&clone);
    }
    ElementSide(const ElementSide &) = delete;
    ElementSide &operator=(const ElementSide &) = delete;

    UDRuntime::TagNode *clone;
    // The live array tag, not owned. Block copies leave this and the two fields below at their
    // defaults and use the clone alone.
    const UDRuntime::TagNode *base = nullptr;
    int elementSize = 0;
    int count = 0;
};

TagBlockCopier::TagBlockCopier(TagServiceHooks &hooks, TagWriter &writer, TagReader &reader)
    : m_hooks(hooks), m_writer(writer), m_reader(reader)
{
}

// ---- block copies -----------------------------------------------------------------

int TagBlockCopier::bytesWindow(int tagId, int offset, int count, const QByteArray *bytes, bool source,
                                Window *w) const
{
    // Tested first, so a count of 0 gives 0 even with a null array or an unknown tag.
    if (count <= 0)
        return 0;
    if (!bytes)
        return BadArray;
    UDRuntime::TagNode *node = existing(tagId);
    const int check = checkPair(node, node);
    if (check < 0)
        return check;
    return resolveWindow({ tagId, offset, count, false }, source, w);
}

int TagBlockCopier::readTagBytes(int tagId, int offset, int count, QByteArray *bytes)
{
    Window w;
    const int result = bytesWindow(tagId, offset, count, bytes, true, &w);
    if (result < 1)
        return result;
    const int read = readWindow(w, bytes);
    // Elements, not bytes. The array may be longer than the data, because readWindow grows it but
    // does not shrink it.
    return read < 0 ? read : w.count;
}

int TagBlockCopier::writeTagBytes(int tagId, int offset, int count, QByteArray *bytes)
{
    Window w;
    const int result = bytesWindow(tagId, offset, count, bytes, false, &w);
    if (result < 1)
        return result;
    // Compared with the clamped window: 10 elements of 2 bytes asked for with room for 4 need 8
    // bytes, not 20.
    if (bytes->size() < w.byteSize)
        return BadArray;
    const int written = writeWindow(w, *bytes);
    return written < 0 ? written : w.count;
}

int TagBlockCopier::readArray(int srcTag, int srcOffset, int count, int dstTag)
{
    if (count <= 0)
        return 0;
    return copy({ srcTag, srcOffset, count, false }, { dstTag, 0, count, true });
}

int TagBlockCopier::writeArray(int srcTag, int dstTag, int dstOffset, int count)
{
    if (count <= 0)
        return 0;
    return copy({ srcTag, 0, count, true }, { dstTag, dstOffset, count, false });
}

int TagBlockCopier::copy(const Block &src, const Block &dst)
{
    const int check = checkPair(existing(src.tagId), existing(dst.tagId));
    if (check < 0)
        return check;
    Window from;
    Window to;
    int result = resolveWindow(src, true, &from);
    if (result < 1)
        return result;
    result = resolveWindow(dst, false, &to);
    if (result < 1)
        return result;
    // Both sides move the same number of elements: 10 at the source and 6 at the destination give
    // 6. The byte sizes are worked out again per side, as bit and word memory differ.
    const int n = std::min(from.count, to.count);
    from.count = to.count = n;
    from.byteSize = from.bytesFor(n);
    to.byteSize = to.bytesFor(n);

    QByteArray data;
    result = readWindow(from, &data);
    if (result < 0)
        return result;
    // Needed when a bit-memory source meets a word-memory destination: 6 elements of 2 bytes
    // arrive as 6 bytes but fill 12. Without the zeros writeWindow would read past the data.
    if (data.size() < to.byteSize)
        data.append(QByteArray(to.byteSize - data.size(), '\0'));
    result = writeWindow(to, data);
    return result < 0 ? result : n;
}

UDRuntime::TagNode *TagBlockCopier::existing(int tagId) const
{
    UDRuntime::TagNode *node = m_hooks.tagNode(tagId);
    return node && node->id >= 0 && node->id == tagId ? node : nullptr;
}

int TagBlockCopier::checkPair(UDRuntime::TagNode *src, UDRuntime::TagNode *dst) const
{
    if (!src || !dst)
        return NoTag;
    if (src->dataType != dst->dataType)
        return DifferentTypes;
    for (const UDRuntime::TagNode *node : { src, dst }) {
        if (node->dataType < TagType_Int8 || node->dataType > TagType_Bit || node->bitOffset >= 0)
            return BadType;
    }
    return 1;
}

int TagBlockCopier::resolveWindow(const Block &block, bool source, Window *out) const
{
    // A window never starts before the tag: a negative offset would reach
    // addresses the tag was never given.
    if (block.offset < 0)
        return OutOfArea;
    // Not tested for null: checkPair must have accepted the tag before this call.
    out->node = existing(block.tagId);
    out->elementSize = UD::Address::dataTypeSize(out->node->dataType);
    out->internal = out->node->internal;
    out->source = source;
    return out->internal ? internalWindow(block, out) : deviceWindow(block, source, out);
}

int TagBlockCopier::internalWindow(const Block &block, Window *out) const
{
    const UDRuntime::TagNode *node = out->node;
    const bool bits = node->area == RegisterMemory::BitArea;
    // Element size times offset is in bytes, halved to words outside the bit area: address 100,
    // 4-byte elements and offset 3 give 106. The 64-bit arithmetic keeps a large offset from
    // wrapping before the range test.
    const qint64 start = qint64(node->effectiveAddress()) + qint64(out->elementSize) * block.offset / (bits ? 1 : 2);
    if (start < 0 || start > HighestInternalStart)
        return OutOfArea;
    // Room is counted in elements. In word memory a start of 65530 leaves 5 words, or 10 bytes,
    // which hold two whole 4-byte elements.
    qint64 room = 0;
    if (block.bounded)
        room = qint64(node->count) - block.offset;
    else if (bits)
        room = qint64(RegisterMemory::BitCount) - start;
    else
        room = (InternalSpan - start) * 2 / out->elementSize;
    out->start = int(start);
    out->count = clampCount(block.count, room);
    out->byteSize = out->bytesFor(out->count);
    return out->count;
}

int TagBlockCopier::deviceWindow(const Block &block, bool source, Window *out) const
{
    const UDRuntime::TagNode *node = out->node;
    CompatibleCommInterFace *comm = m_hooks.commInterFace();
    TagAreaInfo info;
    if (!comm || !comm->tagPhysicalInfo(node->connectionId, node, &info, source))
        return NoAreaInfo;
    out->unitSize = info.unitSize;
    const qint64 step = qint64(out->elementSize) * block.offset;
    // Bytes become device units: with 2-byte units, 4-byte elements and offset 3 move the start by
    // 6. Unit size 0 stands for bits, where the step is added as it is.
    const qint64 start = node->effectiveAddress() + (info.unitSize ? step / info.unitSize : step);
    const qint64 end = qint64(info.hmiStart) + info.elementCount;
    if (start < info.hmiStart || start >= end)
        return OutOfArea;
    // With 7 units of 2 bytes left, the 14 bytes hold three whole 4-byte elements.
    qint64 room = 0;
    if (block.bounded)
        room = qint64(node->count) - block.offset;
    else
        room = info.unitSize ? (end - start) * info.unitSize / out->elementSize : end - start;
    out->start = int(start);
    out->count = clampCount(block.count, room);
    out->byteSize = out->bytesFor(out->count);
    return out->count;
}

int TagBlockCopier::readWindow(const Window &w, QByteArray *out)
{
    if (out->size() < w.byteSize)
        out->resize(w.byteSize);
    if (!w.internal)
        return exchangeDevice(w, out, false);
    RegAddr addr;
    addr.area = w.node->area;
    addr.address = w.start;
    // Words are rounded up: 3 bytes need 2 words, while byteSize still limits the bytes moved.
    addr.count = addr.area == RegisterMemory::BitArea ? w.count : (w.byteSize + 1) / 2;
    const int read = m_hooks.readInternalRegisters(addr, out->data(), w.byteSize);
    return read < 0 ? DeviceFailed : read;
}

int TagBlockCopier::writeWindow(const Window &w, const QByteArray &data)
{
    if (!w.internal) {
        QByteArray bytes = data;
        return exchangeDevice(w, &bytes, true);
    }
    RegAddr addr;
    addr.area = w.node->area;
    addr.address = w.start;
    addr.count = addr.area == RegisterMemory::BitArea ? w.count : (w.byteSize + 1) / 2;
    const int written = m_hooks.writeInternalRegisters(addr, data.constData(), w.byteSize, false);
    return written < 0 ? DeviceFailed : written;
}

// A registered clone of the tag carries the window: the live node keeps its
// address, count and bytes for its own polling, which goes on meanwhile. The
// wait takes the connection's own limit (time-out x attempts), so a dead link
// cannot hold a script forever.
int TagBlockCopier::exchangeDevice(const Window &w, QByteArray *inOut, bool write)
{
    CompatibleCommInterFace *comm = m_hooks.commInterFace();
    if (!comm)
        return DeviceFailed;
    ElementSide side;
    UDRuntime::TagNode *clone = side.clone;
    clone->cloneValueFromTagNode(*w.node);
    clone->byteOrder = w.node->byteOrder;
    clone->address = w.start;
    clone->count = w.count;
    clone->indexed = false;
    clone->indexOffset = 0;
    // Sized for the window, which can be longer or shorter than the tag itself.
    clone->initData(w.byteSize);
    UDRuntime::CloneTagNodeSingleton *clones = UDRuntime::CloneTagNodeSingleton::instance();
    clones->setCloneTagNodeFuncState(clone, true);
    clones->setCloneTagNodeCommState(clone, true);
    if (write) {
        if (comm->writeTag(clone, inOut->constData(), w.byteSize, TagWriter::standardWrite()) != 0) {
            // A refused request leaves no exchange pending, so the comm state is taken back before
            // the destructor of `side` releases the clone.
            clones->setCloneTagNodeCommState(clone, false);
            return DeviceFailed;
        }
        return m_reader.waitTagDone(clone, TagReader::Write, -1) ? w.byteSize : DeviceFailed;
    }
    if (comm->readTag(clone, urgentOnceRead()) != 0) {
        clones->setCloneTagNodeCommState(clone, false);
        return DeviceFailed;
    }
    if (!m_reader.waitTagDone(clone, TagReader::Read, -1))
        return DeviceFailed;
    return clone->copyReadData(inOut->data(), w.byteSize);
}

// ---- byte reordering --------------------------------------------------------------

bool TagBlockCopier::isKnownOrder(const QString &order)
{
    return order == QLatin1String("2143") || order == QLatin1String("3412") || order == QLatin1String("4321");
}

// Rearranges elements in place. The digits name source bytes from 1: 11 22 33 44 becomes 22 11 44
// 33 for "2143", 33 44 11 22 for "3412" and 44 33 22 11 for "4321". A 2-byte element uses the
// first two map entries and takes "2143" alone. Other combinations return false and leave the data
// untouched; both invert paths then write the bytes in their old order.
bool TagBlockCopier::reorder(char *data, int elementSize, int count, const QString &order)
{
    static constexpr int Swap2143[4] = { 1, 0, 3, 2 };
    static constexpr int Swap3412[4] = { 2, 3, 0, 1 };
    static constexpr int Swap4321[4] = { 3, 2, 1, 0 };
    const int *map = nullptr;
    if (order == QLatin1String("2143") && (elementSize == 2 || elementSize == 4))
        map = Swap2143;
    else if (order == QLatin1String("3412") && elementSize == 4)
        map = Swap3412;
    else if (order == QLatin1String("4321") && elementSize == 4)
        map = Swap4321;
    if (!map || !data || count <= 0)
        return false;
    char element[4];
    for (int e = 0; e < count; ++e) {
        char *p = data + qint64(e) * elementSize;
        // Collected in a separate buffer, because writing straight into p would overwrite bytes
        // still to be read.
        for (int i = 0; i < elementSize; ++i)
            element[i] = p[map[i]];
        std::memcpy(p, element, size_t(elementSize));
    }
    return true;
}

int TagBlockCopier::invertMultHLBytes(int srcTag, int dstTag, int count, const QString &order)
{
    if (count <= 0 || !isKnownOrder(order))
        return 0;
    // On this path the count no longer matters: one value is handled even when more were asked
    // for.
    if (count == 1 || srcTag < FirstElementId || dstTag < FirstElementId)
        return invertValue(srcTag, dstTag, order);
    return invertElements(srcTag, dstTag, count, order);
}

int TagBlockCopier::invertValue(int srcTag, int dstTag, const QString &order)
{
    const UDRuntime::TagNode *src = existing(srcTag);
    const UDRuntime::TagNode *dst = existing(dstTag);
    if (!src || !dst)
        return 0;
    const QVariant value = src->value();
    char bytes[8] = {};
    const int size = valueBytes(value, bytes);
    if (size == 0)
        return 0;
    // Only the bytes the value has: a 2-byte value never borrows two more.
    const int len = std::min(dst->byteSize(), size);
    // Int32 0x11223344 is held as 44 33 22 11, and "4321" makes it 0x44332211. For a 2-byte
    // destination, 44 33 with "2143" becomes 33 44, read as 0x4433.
    reorder(bytes, len, 1, order);
    // A destination shorter than the value takes its first bytes as a value of
    // its own type; the whole wider value would not fit it.
    const QVariant result = len < size ? narrowValue(bytes, dst->dataType) : valueFromBytes(value, bytes);
    if (!result.isValid() || m_writer.writeTagValue(dstTag, result, TagWriter::standardWrite()) == 0)
        return 0;
    m_reader.waitTagWritten(dstTag);
    return 1;
}

int TagBlockCopier::invertElements(int srcTag, int dstTag, int count, const QString &order)
{
    ElementSide src;
    ElementSide dst;
    if (!resolveElement(src, srcTag, count, true) || !resolveElement(dst, dstTag, count, false)
        || src.clone->dataType != dst.clone->dataType)
        return 0;
    const int n = std::min(src.count, dst.count);
    const int len = n * src.elementSize;
    for (ElementSide *side : { &src, &dst }) {
        side->count = n;
        side->clone->count = n;
        side->clone->initData(len);
    }
    QByteArray data(len, '\0');
    if (!readElements(src, &data))
        return 0;
    reorder(data.data(), src.elementSize, n, order);
    writeElements(dst, data);
    return 1;
}

// Finds the array behind an element by its name, "base[i]", and points the clone at element i. The
// count is cut to the memory left, to the elements from i to the array's end and to
// MaxElementBytes. `side` is filled after the last check, so a false result leaves it as it was.
bool TagBlockCopier::resolveElement(ElementSide &side, int tagId, int count, bool source) const
{
    const UDRuntime::TagNode *element = existing(tagId);
    QString baseName;
    const int index = element ? elementIndex(element->name, &baseName) : -1;
    if (index < 0)
        return false;
    const UDRuntime::TagNode *base = existing(m_hooks.tagIdByName(baseName));
    if (!base || base->dataType < TagType_Int16 || base->dataType > TagType_Float)
        return false;
    const int d = element->byteSize();
    // The element must be one element of the base: anything else would move
    // bytes across the elements' borders.
    if (d != UD::Address::dataTypeSize(base->dataType))
        return false;
    qint64 g = 0;
    qint64 room = 0;
    if (base->internal) {
        // In words: a base at 100, index 3 and 4-byte elements give 106. An address past the limit
        // leaves no room and fails at the count test below.
        g = base->effectiveAddress() + qint64(index) * d / 2;
        room = (ElementMemoryWords - g) * 2 / d;
    } else {
        CompatibleCommInterFace *comm = m_hooks.commInterFace();
        TagAreaInfo info;
        if (!comm || !comm->tagPhysicalInfo(base->connectionId, base, &info, source) || info.unitSize == 0)
            return false;
        // Device units per element; 0 when a unit is larger than the element, which is refused
        // below.
        const int h = d / info.unitSize;
        const qint64 end = qint64(info.hmiStart) + info.elementCount;
        g = base->effectiveAddress() + qint64(index) * h;
        if (h == 0 || g < info.hmiStart || g >= end)
            return false;
        room = info.unitSize * (end - g) / d;
    }
    if (g < 0)
        return false;
    const int elements = base->arrayCount > 0 ? base->arrayCount : base->count;
    int n = clampCount(std::min<qint64>(count, room), qint64(elements) - index);
    // 300 elements of 2 bytes would be 600 bytes, so 256 remain; 256 of 2 bytes and 128 of 4 both
    // make 512.
    if (qint64(d) * n > MaxElementBytes)
        n = d == 2 ? 256 : 128;
    if (n < 1)
        return false;
    side.clone->cloneValueFromTagNode(*base);
    side.clone->address = int(g);
    side.clone->indexed = false;
    side.clone->indexOffset = 0;
    side.base = base;
    side.elementSize = d;
    side.count = n;
    return true;
}

bool TagBlockCopier::readElements(ElementSide &side, QByteArray *out)
{
    const int len = out->size();
    if (side.base->internal) {
        RegAddr addr;
        addr.area = side.base->area;
        addr.address = side.clone->address;
        addr.count = len / 2;
        return m_hooks.readInternalRegisters(addr, out->data(), len) == len;
    }
    CompatibleCommInterFace *comm = m_hooks.commInterFace();
    UDRuntime::CloneTagNodeSingleton *clones = UDRuntime::CloneTagNodeSingleton::instance();
    clones->setCloneTagNodeFuncState(side.clone, true);
    clones->setCloneTagNodeCommState(side.clone, true);
    // The states are set before `comm` is tested, so this one branch takes the comm state back for
    // a missing interface and a refused request alike.
    if (!comm || comm->readTag(side.clone, urgentOnceRead()) != 0) {
        clones->setCloneTagNodeCommState(side.clone, false);
        return false;
    }
    if (!m_reader.waitTagDone(side.clone, TagReader::Read, ElementWaitMs))
        return false;
    side.clone->copyReadData(out->data(), len);
    clones->setCloneTagNodeFuncState(side.clone, false);
    return true;
}

void TagBlockCopier::writeElements(ElementSide &side, const QByteArray &data)
{
    if (side.base->internal) {
        RegAddr addr;
        addr.area = side.base->area;
        addr.address = side.clone->address;
        addr.count = data.size() / 2;
        m_hooks.writeInternalRegisters(addr, data.constData(), data.size(), false);
        return;
    }
    CompatibleCommInterFace *comm = m_hooks.commInterFace();
    UDRuntime::CloneTagNodeSingleton *clones = UDRuntime::CloneTagNodeSingleton::instance();
    clones->setCloneTagNodeFuncState(side.clone, true);
    clones->setCloneTagNodeCommState(side.clone, true);
    if (!comm || comm->writeTag(side.clone, data.constData(), data.size(), TagWriter::standardWrite()) != 0) {
        clones->setCloneTagNodeCommState(side.clone, false);
        return;
    }
    // Waits so that the caller's ElementSide is not released while the write is still under way,
    // for at most ElementWaitMs.
    m_reader.waitTagDone(side.clone, TagReader::Write, ElementWaitMs);
}
