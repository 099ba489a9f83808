/*
 * Streams one tag record in either direction. The format, block size and index flag must be set
 * beforehand, because the record's bytes do not contain them. Format 0 goes field by field;
 * formats 1 and 2 put a fixed little-endian block first and length-prefixed UTF-8 texts after it.
 * Each write helper has a read counterpart that must take the same fields in the same order, since
 * nothing in the bytes marks where a field begins.
 */
#include "TagRecord.h"

#include "ProjectVariantReader.h"

#include <QDataStream>
#include <QtEndian>

namespace {

int blockSize(const TagRecord &record)
{
    // The 44-byte block applies to format 1 alone; format 2 with rawBlockSize 44 still gives 45,
    // and so does any other size, so the result fits the callers' 45-byte buffers.
    if (record.format == 1 && record.rawBlockSize == TagRecord::ShortRawBlockSize)
        return TagRecord::ShortRawBlockSize;
    return TagRecord::LongRawBlockSize;
}

void writeFormat0(QDataStream &out, const TagRecord &record)
{
    const TagDefinition &d = record.definition;
    // The casts fix the width of each number in the file; readFormat0 takes its widths from the
    // field types of TagDefinition, so the two must agree.
    out << qint32(d.tagId) << d.name << qint32(d.connectionId) << qint8(d.dataType) << qint32(d.byteLength)
        << qint32(d.arrayCount) << d.addressText << qint64(d.cycleTime) << qint8(d.writeGuarded)
        << d.initialValue << qint32(d.dataLogId) << qint8(d.logMode) << qint64(d.logCycleMs);
    if (record.withIndexTagId)
        out << qint32(d.indexTagId);
}

void readFormat0(QDataStream &in, TagRecord &record)
{
    TagDefinition &d = record.definition;
    in >> d.tagId >> d.name >> d.connectionId >> d.dataType >> d.byteLength >> d.arrayCount >> d.addressText
        >> d.cycleTime >> d.writeGuarded >> d.initialValue >> d.dataLogId >> d.logMode >> d.logCycleMs;
    if (record.withIndexTagId)
        in >> d.indexTagId;
}

void writeTexts(QDataStream &out, const TagRecord &record)
{
    const TagDefinition &d = record.definition;
    out << d.name.toUtf8() << d.addressText.toUtf8();
    // An empty address ends the record here in formats 1 and 2 alike. readTexts stops at the same
    // point; otherwise it would take the next record's bytes as texts.
    if (d.addressText.isEmpty())
        return;
    out << d.initialValue.toUtf8() << d.auxText.toUtf8();
    if (record.format == 2)
        out << d.properties;
}

QString readUtf8(QDataStream &in)
{
    QByteArray bytes;
    in >> bytes;
    return QString::fromUtf8(bytes);
}

void readTexts(QDataStream &in, TagRecord &record)
{
    TagDefinition &d = record.definition;
    d.name = readUtf8(in);
    d.addressText = readUtf8(in);
    if (d.addressText.isEmpty() || in.status() != QDataStream::Ok)
        return;
    d.initialValue = readUtf8(in);
    d.auxText = readUtf8(in);
    if (record.format == 2)
        ProjectVariantReader::read(in, &d.properties);
}

} // namespace

TagRecord::TagRecord(int format, int rawBlockSize, bool withIndexTagId)
    : format(format), rawBlockSize(rawBlockSize), withIndexTagId(withIndexTagId)
{
}

TagRecord::TagRecord(const TagDefinition &definition, int format, int rawBlockSize, bool withIndexTagId)
    : definition(definition), format(format), rawBlockSize(rawBlockSize), withIndexTagId(withIndexTagId)
{
}

void TagRecord::encodeRawBlock(const TagDefinition &d, char *out, int size)
{
    // Fields are placed one by one, not copied as a struct, so padding and the host's byte order
    // do not reach the file: tag id 258 becomes 02 01 00 00 on any machine.
    qToLittleEndian<qint32>(d.tagId, out + 0);
    out[4] = char(d.reserved);
    out[5] = char(d.dataType);
    out[6] = char(d.writeGuarded);
    out[7] = char(d.logMode);
    qToLittleEndian<qint32>(d.dataLogId, out + 8);
    qToLittleEndian<qint32>(d.connectionId, out + 12);
    qToLittleEndian<qint32>(d.byteLength, out + 16);
    qToLittleEndian<qint32>(d.arrayCount, out + 20);
    qToLittleEndian<qint64>(d.logCycleMs, out + 24);
    qToLittleEndian<qint64>(d.cycleTime, out + 32);
    qToLittleEndian<qint32>(d.indexTagId, out + 40);
    if (size >= LongRawBlockSize)
        out[44] = char(d.byteOrder);
}

void TagRecord::decodeRawBlock(const char *in, int size, TagDefinition *d)
{
    d->tagId = qFromLittleEndian<qint32>(in + 0);
    d->reserved = qint8(in[4]);
    d->dataType = qint8(in[5]);
    d->writeGuarded = qint8(in[6]);
    d->logMode = qint8(in[7]);
    d->dataLogId = qFromLittleEndian<qint32>(in + 8);
    d->connectionId = qFromLittleEndian<qint32>(in + 12);
    d->byteLength = qFromLittleEndian<qint32>(in + 16);
    d->arrayCount = qFromLittleEndian<qint32>(in + 20);
    d->logCycleMs = qFromLittleEndian<qint64>(in + 24);
    d->cycleTime = qFromLittleEndian<qint64>(in + 32);
    d->indexTagId = qFromLittleEndian<qint32>(in + 40);
    // A 44-byte block has nothing at offset 44, so that byte is not read and the byte order
    // becomes 0.
    d->byteOrder = size >= LongRawBlockSize ? qint8(in[44]) : qint8(0);
}

QDataStream &operator<<(QDataStream &out, const TagRecord &record)
{
    if (!TagRecord::isKnownFormat(record.format)) {
        out.setStatus(QDataStream::WriteFailed);
        return out;
    }
    if (record.format == 0) {
        writeFormat0(out, record);
        return out;
    }
    char block[TagRecord::LongRawBlockSize];
    const int size = blockSize(record);
    TagRecord::encodeRawBlock(record.definition, block, size);
    if (out.writeRawData(block, size) != size)
        out.setStatus(QDataStream::WriteFailed);
    writeTexts(out, record);
    return out;
}

QDataStream &operator>>(QDataStream &in, TagRecord &record)
{
    // The table reader streams many records into one object; without this reset a field the layout
    // omits, or a text skipped after an empty address, would keep the previous record's value.
    record.definition = TagDefinition();
    if (!TagRecord::isKnownFormat(record.format)) {
        in.setStatus(QDataStream::ReadCorruptData);
        return in;
    }
    if (record.format == 0) {
        readFormat0(in, record);
        return in;
    }
    char block[TagRecord::LongRawBlockSize];
    const int size = blockSize(record);
    // Leave before decoding: block is uninitialised, and the bytes beyond a short read would be
    // taken as field values.
    if (in.readRawData(block, size) != size) {
        in.setStatus(QDataStream::ReadPastEnd);
        return in;
    }
    TagRecord::decodeRawBlock(block, size, &record.definition);
    readTexts(in, record);
    return in;
}
