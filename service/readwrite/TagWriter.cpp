/*
 * Turns values into tag bytes and hands them to the tag's connection or, for an internal tag, to
 * the panel's register memory. A single write takes the old value, tests the limits and branches
 * to the device or the internal path; a batch checks its whole list first, writes some tags during
 * its loop and gathers the rest into one request per connection. The old value must be taken
 * before anything changes: it decides what is logged, goes to the alarm and limit handling and is
 * put back after a refusal. Array writes go straight to the memory or the connection, without
 * limit test or scaling.
 */
#include "TagWriter.h"

#include "CompatibleCommInterFace.h"
#include "InternalTagRegisters.h"
#include "PLCDataConverter.h"
#include "PLCStringConverter.h"
#include "RegAddr.h"
#include "RegisterMemory.h"
#include "TagNode.h"
#include "TagOnlineOverride.h"
#include "TagScaling.h"
#include "TagServiceHooks.h"
#include "TagValueConverter.h"

#include <QDateTime>
#include <QHash>
#include <QVarLengthArray>
#include <QtEndian>

#include <algorithm>

namespace {

constexpr int TagNodeKind = 3;
constexpr int OldLinkCommType = 25;
// Tags of up to 64 bytes are converted without a heap allocation; QVarLengthArray moves to the
// heap by itself for longer ones.
constexpr int StackBytes = 64;

using ByteBuffer = QVarLengthArray<char, StackBytes>;

bool isWritableTag(const UDRuntime::TagNode *node)
{
    // The id test is what catches an unknown tag, since tagNode() answers with a default node of
    // negative id, not with null.
    return node && node->id >= 0 && node->nodeKind == TagNodeKind && !node->addressText.isEmpty();
}

bool isTextType(int dataType)
{
    return dataType == TagType_String || dataType == TagType_WString;
}

// The value in at most eight little-endian bytes, as the register memory holds it.
int numberBytes(const QVariant &value, int dataType, char *out)
{
    switch (dataType) {
    case TagType_Int8: case TagType_Int16: case TagType_Int32:
        // Four bytes are written even for the narrow types, so `out` needs room beyond the
        // returned size. Little-endian order puts the low bytes first, so cutting to that size
        // keeps the value: -2 becomes FE FF FF FF, and its first two bytes are -2 in 16 bits.
        qToLittleEndian<qint32>(value.toInt(), out);
        return tagDataTypeSize(TagDataType(dataType));
    case TagType_UInt8: case TagType_UInt16: case TagType_UInt32: case TagType_UInt32Kind:
        qToLittleEndian<quint32>(value.toUInt(), out);
        return tagDataTypeSize(TagDataType(dataType));
    case TagType_Float:
        qToLittleEndian<float>(value.toFloat(), out);
        return 4;
    case TagType_Double:
        qToLittleEndian<double>(value.toDouble(), out);
        return 8;
    case TagType_Bit:
        out[0] = value.toBool() ? 1 : 0;
        return 1;
    case TagType_DateTime: {
        const QDateTime when = value.toDateTime();
        // A value that is no valid date is stored as the current time, not as zero.
        const QDateTime stamp = when.isValid() ? when : QDateTime::currentDateTime();
        qToLittleEndian<quint32>(quint32(stamp.toSecsSinceEpoch()), out);
        return 4;
    }
    case TagType_Int64:
        qToLittleEndian<qint64>(value.toLongLong(), out);
        return 8;
    case TagType_UInt64:
        qToLittleEndian<quint64>(value.toULongLong(), out);
        return 8;
    default:
        return 0;
    }
}

// Element i of an array tag, little-endian, `size` bytes.
void putElement(const QVariant &value, int dataType, int size, char *out)
{
    switch (size) {
    case 1: case 2: case 3: {
        // The number is cut to its low bytes, not clamped: 300 (0x12C) in one byte becomes 0x2C,
        // which is 44.
        const quint32 bits = quint32(value.toInt());
        for (int i = 0; i < size; ++i)
            out[i] = char((bits >> (8 * i)) & 0xFF);
        break;
    }
    case 4:
        if (dataType == TagType_Float)
            qToLittleEndian<float>(value.toFloat(), out);
        else
            qToLittleEndian<qint32>(value.toInt(), out);
        break;
    case 8:
        if (dataType == TagType_Double)
            qToLittleEndian<double>(value.toDouble(), out);
        else
            qToLittleEndian<quint64>(value.toULongLong(), out);
        break;
    // An element of another size is not written and keeps the zeros the caller filled in.
    default:
        break;
    }
}

// Bit tag elements (one byte each) packed into bits for the bit memory.
void packBits(ByteBuffer &buffer, int elements)
{
    // Rounds up to whole bytes: 10 elements take 2 bytes, and element 9 becomes bit 1 of byte 1.
    // The buffer must hold at least `elements` bytes on entry; it shrinks to the packed size,
    // which the caller then uses as its byte count.
    ByteBuffer packed((elements + 7) / 8);
    std::fill(packed.begin(), packed.end(), char(0));
    for (int i = 0; i < elements; ++i) {
        if (buffer[i])
            packed[i / 8] = char(packed[i / 8] | (1 << (i % 8)));
    }
    buffer = packed;
}

} // namespace

TagWriter::TagWriter(TagServiceHooks &hooks)
    : m_hooks(hooks)
{
}

WriteInfo TagWriter::standardWrite()
{
    // The defaults come from WriteInfo itself, so changing them there also changes the writes of
    // setTagBit, setArrayTagValue and rewriteTagValue.
    return WriteInfo();
}

QVariant TagWriter::toRawValue(const TagScaling &scaling, const QVariant &value, int dataType)
{
    return QVariant(scaling.toRaw(value.toDouble(), dataType));
}

// Types not named in the switch, texts and floats among them, count as 32 bits wide.
int TagWriter::bitWidth(int dataType)
{
    switch (dataType) {
    case TagType_Int8: case TagType_UInt8:
        return 8;
    case TagType_Int16: case TagType_UInt16:
        return 16;
    case TagType_Bit:
        return 1;
    case TagType_Double: case TagType_DateTime: case TagType_Int64: case TagType_UInt64:
        return 64;
    default:
        return 32;
    }
}

// A scaled value comes out as a double whatever type went in; without usable scaling the value
// passes through unchanged.
QVariant TagWriter::deviceValue(const UDRuntime::TagNode *node, const QVariant &value) const
{
    TagScaling scaling;
    if (m_hooks.tagScaling(node->id, &scaling) && scaling.isUsable())
        return toRawValue(scaling, value, node->dataType);
    return value;
}

// Neither scales nor tests limits nor looks at the online state: callers pass the value through
// deviceValue() first and decide themselves whether to send. A value that does not convert is
// refused before the connection is asked.
bool TagWriter::writeDevice(int tagId, const QVariant &value, const WriteInfo &info)
{
    UDRuntime::TagNode *node = m_hooks.tagNode(tagId);
    CompatibleCommInterFace *comm = m_hooks.commInterFace();
    if (!node || node->id < 0 || node->internal || !comm)
        return false;
    const int length = node->byteSize();
    if (length <= 0)
        return false;
    ByteBuffer buffer(length);
    std::fill(buffer.begin(), buffer.end(), char(0));
    if (!PLCDataConverter::toRawDataWithCheck(value, node->dataType, length, buffer.data(), length))
        return false;
    if (comm->writeTag(node, buffer.constData(), length, info) != 0)
        return false;
    // Done only after the connection accepted the request, so a refused write leaves the read
    // bytes as they were.
    if (info.storeWritten)
        node->setReadData(buffer.constData(), length);
    return true;
}

// Sets the node directly, past updateTagNodeValue(), so nothing is logged and no alarm handling
// runs. The limit handling comes after the value is back, because it gets the node and not the
// value to judge.
void TagWriter::restoreValue(UDRuntime::TagNode *node, const QVariant &old)
{
    node->setValue(old);
    m_hooks.limitDisposal(node, old, false, false);
}

// The local side of an accepted device value: logging (log mode 0 every
// value, or only changes when `mode0OnChange`; mode 3 changes), alarms and
// limit states.
bool TagWriter::applyLocalValue(UDRuntime::TagNode *node, const QVariant &value, const QVariant &old,
                                bool mode0OnChange)
{
    if (!m_hooks.updateTagNodeValue(node, value, true))
        return false;
    const bool changed = value != old;
    // An unchanged value in log mode 0 is logged for a single write, which passes false for
    // `mode0OnChange`, but not for a batch, which passes true.
    if ((node->logMode == 0 && (changed || !mode0OnChange)) || (node->logMode == 3 && changed))
        m_hooks.dataLog(node, value);
    m_hooks.alarmDisposal(node, old);
    m_hooks.limitDisposal(node, old, false, false);
    return true;
}

int TagWriter::writeTagValue(int tagId, const QVariant &value, const WriteInfo &info)
{
    UDRuntime::TagNode *node = m_hooks.tagNode(tagId);
    if (!isWritableTag(node))
        return 0;
    const QVariant old = node->value();
    // Lasts until the function returns. The state it saved goes along as `wasOnline`, so that
    // writeDeviceTag can tell a tag forced online for this call from one that was online before.
    const TagOnlineOverride online(node, info.forceOnline);
    if (!m_hooks.testLimit(tagId, value))
        return 0;
    if (node->internal)
        return writeInternalTag(node, value, old, info.deviceOnly);
    return writeDeviceTag(node, value, old, online.saved(), info);
}

int TagWriter::writeDeviceTag(UDRuntime::TagNode *node, const QVariant &value, const QVariant &old, bool wasOnline,
                              const WriteInfo &info)
{
    // Four cases follow. Online: sent only. Offline: applied locally only, and `ok` stays true.
    // Offline but forced online: sent, then applied locally as well. Device-only: sent whatever
    // the online state, never applied locally.
    bool ok = true;
    int result = 1;
    if (node->online || info.deviceOnly) {
        ok = writeDevice(node->id, deviceValue(node, value), info);
        result = ok ? 1 : 0;
    }
    if (ok && !wasOnline && !info.deviceOnly) {
        // An offline tag shows what was written; an online one keeps its old
        // value until the next read brings the device's.
        result = applyLocalValue(node, value, old, false) ? 1 : 0;
    }
    if (!ok) {
        restoreValue(node, old);
        return 0;
    }
    return result;
}

// The node comes first, then the register memory, then log and alarms, so a refusal by the memory
// is undone before the value has been logged. An offline tag without `deviceOnly` changes in the
// node alone.
int TagWriter::writeInternalTag(UDRuntime::TagNode *node, const QVariant &value, const QVariant &old,
                                bool deviceOnly)
{
    if (!m_hooks.updateTagNodeValue(node, value, true))
        return 0;
    // The register memory gets the value as the node stored it (range-checked, texts cut).
    if ((node->online || deviceOnly) && !storeInternalValue(node, node->value())) {
        restoreValue(node, old);
        return 0;
    }
    const bool changed = value != old;
    // The first value of a tag, replacing a null one, is logged in mode 0 but not in mode 3. From
    // then on both modes log changes only.
    if (changed && (node->logMode == 0 || node->logMode == 3) && (!old.isNull() || node->logMode == 0))
        m_hooks.dataLog(node, value);
    m_hooks.alarmDisposal(node, old);
    m_hooks.limitDisposal(node, old, false, false);
    return 1;
}

bool TagWriter::storeInternalValue(UDRuntime::TagNode *node, const QVariant &value)
{
    const int length = node->byteSize();
    if (isTextType(node->dataType)) {
        const QByteArray bytes = node->dataType == TagType_String
            ? PLCStringConverter::fromString(value.toString(), length)
            : PLCStringConverter::fromWString(value.toString(), length);
        // The register count follows from the bytes the converter returned, not from the tag's
        // length.
        RegAddr addr = InternalTagRegisters::address(node, InternalTagRegisters::unitCount(node, bytes.size()));
        if (m_hooks.writeInternalRegisters(addr, bytes.constData(), bytes.size(), false) < 0)
            return false;
        node->setReadData(bytes.constData(), bytes.size());
        return true;
    }
    // Eight bytes are the most numberBytes() writes.
    char bytes[8] = {};
    const int size = numberBytes(value, node->dataType, bytes);
    RegAddr addr = InternalTagRegisters::address(node, InternalTagRegisters::unitCount(node, qMax(1, qMin(length, size))));
    return m_hooks.writeInternalRegisters(addr, bytes, size, false) >= 0;
}

int TagWriter::writeTagValues(const QList<int> &tagIds, const QList<QVariant> &values, const WriteInfo &info)
{
    if (tagIds.size() != values.size())
        return 0;
    // Nothing is written unless every tag exists and every value passes its
    // limits: a batch is not half-applied for a fault found in its middle.
    for (int i = 0; i < tagIds.size(); ++i) {
        const UDRuntime::TagNode *node = m_hooks.tagNode(tagIds.at(i));
        if (!isWritableTag(node))
            return 0;
        if (info.checkLimit && !m_hooks.testLimit(node->id, values.at(i)))
            return 0;
    }
    QVector<BatchEntry> batch;
    int result = 1;
    for (int i = 0; i < tagIds.size(); ++i) {
        UDRuntime::TagNode *node = m_hooks.tagNode(tagIds.at(i));
        const QVariant &value = values.at(i);
        const QVariant old = node->value();
        const TagOnlineOverride online(node, info.forceOnline);
        if (node->internal) {
            if (writeInternalTag(node, value, old, info.deviceOnly) == 0)
                return 0;
            continue;
        }
        if (node->online || info.deviceOnly) {
            const QVariant raw = deviceValue(node, value);
            // These tags are written here, in list order, while the others wait for sendBatch()
            // after the loop. Devices may therefore see the values in another order than the
            // list's.
            const bool atOnce = node->dataType == TagType_Bit
                || (isTextType(node->dataType) && m_hooks.oldCommType(node->connectionId) == OldLinkCommType);
            if (!atOnce) {
                batch.append({ node, raw, old });
            } else if (!writeDevice(node->id, raw, info)) {
                // Only this tag is given up: its local value is not applied, the rest of the list
                // goes on, and the call still returns 0.
                restoreValue(node, old);
                result = 0;
                continue;
            }
        }
        if (!info.deviceOnly && !applyLocalValue(node, value, old, true))
            result = 0;
    }
    // Local values were applied in the loop, before the gathered tags were sent, so a refusal has
    // to put the old ones back. With `deviceOnly` nothing was applied and nothing is restored.
    if (!batch.isEmpty() && !sendBatch(batch, info, !info.deviceOnly))
        result = 0;
    return result;
}

// One request per connection, its tags in area and address order. The tags
// of a refused request get their old values back when `restore` is set.
bool TagWriter::sendBatch(QVector<BatchEntry> &batch, const WriteInfo &info, bool restore)
{
    CompatibleCommInterFace *comm = m_hooks.commInterFace();
    bool ok = comm != nullptr;
    // Every value is converted before the first request goes out, so one that does not convert
    // stops all gathered tags while none of them has been sent. The bytes travel in the nodes'
    // write buffers, as writeTags() is given only the nodes.
    for (const BatchEntry &entry : qAsConst(batch)) {
        const int length = entry.node->byteSize();
        // The length is tested only after the buffer exists, hence the minimum of one byte.
        ByteBuffer buffer(qMax(1, length));
        std::fill(buffer.begin(), buffer.end(), char(0));
        if (length <= 0
            || !PLCDataConverter::toRawDataWithCheck(entry.raw, entry.node->dataType, length, buffer.data(), length)) {
            ok = false;
            break;
        }
        entry.node->setWriteData(buffer.constData(), length);
    }
    if (!ok) {
        for (const BatchEntry &entry : qAsConst(batch)) {
            if (restore)
                restoreValue(entry.node, entry.old);
        }
        return false;
    }
    // The grouping below needs the tags of a connection side by side: connections 2, 1, 2 become
    // 1, 2, 2 and make two requests, not three. Entries with equal keys keep their list order.
    std::stable_sort(batch.begin(), batch.end(), [](const BatchEntry &a, const BatchEntry &b) {
        if (a.node->connectionId != b.node->connectionId)
            return a.node->connectionId < b.node->connectionId;
        return a.node->area != b.node->area ? a.node->area < b.node->area : a.node->address < b.node->address;
    });
    for (int first = 0; first < batch.size();) {
        const int connectionId = batch.at(first).node->connectionId;
        QList<UDRuntime::TagNode *> group;
        int last = first;
        // `last` ends one past the group. With three tags on one connection and two on the next,
        // the ranges are 0 to 2 and 3 to 4. A refused group does not keep later ones from being
        // sent.
        for (; last < batch.size() && batch.at(last).node->connectionId == connectionId; ++last)
            group.append(batch.at(last).node);
        if (comm->writeTags(connectionId, group, info) != 0) {
            ok = false;
            for (int i = first; i < last && restore; ++i)
                restoreValue(batch.at(i).node, batch.at(i).old);
        }
        first = last;
    }
    return ok;
}

int TagWriter::setTagBit(int tagId, int bit, bool value)
{
    UDRuntime::TagNode *node = m_hooks.tagNode(tagId);
    if (!node || node->id < 0 || node->nodeKind != TagNodeKind || bit < 0)
        return 0;
    // An internal tag has its whole value read, changed and written back; for a device tag only
    // the single bit is handed to the connection.
    if (node->internal) {
        if (bit >= bitWidth(node->dataType))
            return 0;
        bool ok = false;
        const qlonglong current =
            TagValueConverter::displayValue(node->value(), node->connected, node->online).toLongLong(&ok);
        if (!ok)
            return 0;
        const int width = bitWidth(node->dataType);
        // A 32-bit mask is sign-extended, so that bit 31 also reaches the
        // upper word of values that the cast below sign-extends.
        const qlonglong mask = width == 64 ? qlonglong(1) << bit : qlonglong(qint32(quint32(1) << bit));
        // Setting bit 3 of 5 (0101) gives 13 (1101); clearing bit 0 of 5 gives 4. The result is
        // written as a whole value, so the bit is refused when the new number breaks a limit.
        const qlonglong next = value ? (current | mask) : (current & ~mask);
        const qlonglong cast = TagValueConverter::bitTypeCast(node->dataType, next);
        return writeTagValue(tagId, QVariant(cast), standardWrite()) ? 1 : 0;
    }
    CompatibleCommInterFace *comm = m_hooks.commInterFace();
    // The bound is the tag's real size here, not bitWidth(): two bytes allow bits 0 to 15.
    if (!node->online || !comm || bit >= node->byteSize() * 8)
        return 0;
    const char byte = value ? 1 : 0;
    WriteInfo info = standardWrite();
    return comm->writeTagBit(node, bit, 1, &byte, 1, &info) == 0 ? 1 : 0;
}

int TagWriter::setArrayTagValue(int tagId, const QList<QVariant> &values, int count, bool forceOnline,
                                bool deviceOnly)
{
    UDRuntime::TagNode *node = m_hooks.tagNode(tagId);
    if (!node || node->id < 0 || node->nodeKind != TagNodeKind)
        return 0;
    const int length = node->byteSize();
    const int elements = qMax(1, node->arrayCount);
    // An array count of zero is treated as one, which avoids a division by zero. When the length
    // is smaller than the count the element size is 0, the fill loop does not run and the buffer
    // stays zero.
    const int elementSize = length / elements;
    // A `count` below 1 means writing the node's current list again. Otherwise `count` has no
    // further effect: the list's own size decides, so 7, 8 for a four-element array writes 7, 8,
    // 0, 0, and surplus values are ignored.
    const QList<QVariant> list = count >= 1 ? values : node->value().toList();
    const TagOnlineOverride online(node, forceOnline);

    ByteBuffer buffer(qMax(1, length));
    std::fill(buffer.begin(), buffer.end(), char(0));
    for (int i = 0; i < elements && elementSize > 0; ++i)
        putElement(i < list.size() ? list.at(i) : QVariant(0), node->dataType, elementSize, buffer.data() + i * elementSize);

    if (node->internal) {
        if (node->area == RegisterMemory::BitArea && node->dataType == TagType_Bit)
            packBits(buffer, elements);
        // Units of a bit tag are counted in elements, since the buffer may have been packed by
        // now; the byte count passed on is the buffer's current size.
        RegAddr addr = InternalTagRegisters::address(node, InternalTagRegisters::unitCount(node, node->dataType == TagType_Bit ? elements : length));
        return m_hooks.writeInternalRegisters(addr, buffer.constData(), buffer.size(), false) >= 0 ? 1 : 0;
    }
    if (!node->online && !deviceOnly)
        return 1;
    CompatibleCommInterFace *comm = m_hooks.commInterFace();
    return comm && comm->writeTag(node, buffer.constData(), length, standardWrite()) == 0 ? 1 : 0;
}

// No limit test or logging runs, since the value is the one the node already holds. A refusal is
// not reported, and there is no old value to restore.
void TagWriter::rewriteTagValue(int tagId)
{
    UDRuntime::TagNode *node = m_hooks.tagNode(tagId);
    if (!node || node->id < 0 || node->internal)
        return;
    const TagOnlineOverride online(node, true);
    // The node holds the engineering value; the device gets the raw one.
    writeDevice(tagId, deviceValue(node, node->value()), standardWrite());
}
