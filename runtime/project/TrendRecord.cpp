/*
 * Turns the trend resource into records and back, using one field order and one stream version for
 * both directions. readAll() takes the type number itself and leaves the other fields to
 * readBody(), while write() puts out both. The type and the project version together decide
 * whether the trailing int is in the stream, so reading with another version than the one written
 * can shift all that follows.
 */
#include "TrendRecord.h"

#include "BoundedStream.h"
#include "StreamVersion.h"

#include <QDataStream>

#include <cstdlib>

// High part 2 and low part -5 give 131072 + 5 = 131077. The high part is shifted as unsigned, so a
// negative one is well defined too.
qint32 TrendRecord::key() const
{
    return qint32((quint32(keyHigh) << 16) | quint32(std::abs(keyLow)));
}

bool TrendRecord::hasTail(int type, const ShortVersionInfo &projectVersion)
{
    if (type == BufferBit || type == RealtimeBit)
        return true;
    return projectVersion >= VERSION_1_4_0_1;
}

bool TrendRecord::readBody(QDataStream &in, const ShortVersionInfo &projectVersion)
{
    in >> keyHigh >> keyLow >> curveStyle >> axis >> rangeMaximum >> lineType >> lineWidth >> maximumSamples;
    if (in.status() != QDataStream::Ok || !BoundedStream::readOne(in, &colour))
        return false;
    in >> unusedInt;
    for (QString &text : unusedTexts) {
        if (!BoundedStream::readOne(in, &text))
            return false;
    }
    for (qint32 &value : own)
        in >> value;
    if (in.status() != QDataStream::Ok || !BoundedStream::readOne(in, &ownText))
        return false;
    // Reset so that a record read without the trailing int ends with 0, whatever it held before.
    tail = 0;
    if (hasTail(type, projectVersion))
        in >> tail;
    return in.status() == QDataStream::Ok;
}

void TrendRecord::write(QDataStream &out, const ShortVersionInfo &projectVersion) const
{
    out << type << keyHigh << keyLow << curveStyle << axis << rangeMaximum << lineType << lineWidth
        << maximumSamples << colour << unusedInt;
    for (const QString &text : unusedTexts)
        out << text;
    for (qint32 value : own)
        out << value;
    out << ownText;
    if (hasTail(type, projectVersion))
        out << tail;
}

QList<TrendRecord> TrendRecord::readAll(const QByteArray &bytes, const ShortVersionInfo &projectVersion,
                                        bool *complete)
{
    QList<TrendRecord> records;
    QDataStream in(bytes);
    setProjectStreamVersion(in);
    bool whole = true;
    while (!in.atEnd()) {
        TrendRecord record;
        // Read as unsigned, so that one comparison refuses negative numbers too: -1 arrives as
        // 4294967295.
        quint32 type = 0;
        in >> type;
        if (in.status() != QDataStream::Ok || type > Log) {
            whole = false;
            break;
        }
        record.type = qint32(type);
        if (!record.readBody(in, projectVersion)) {
            whole = false;
            break;
        }
        records.append(record);
    }
    // Empty input counts as complete and gives an empty list.
    if (complete)
        *complete = whole;
    return records;
}

QByteArray TrendRecord::writeAll(const QList<TrendRecord> &records, const ShortVersionInfo &projectVersion)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    setProjectStreamVersion(out);
    for (const TrendRecord &record : records)
        record.write(out, projectVersion);
    return bytes;
}

bool TrendRecord::operator==(const TrendRecord &o) const
{
    if (type != o.type || keyHigh != o.keyHigh || keyLow != o.keyLow || curveStyle != o.curveStyle
        || axis != o.axis || rangeMaximum != o.rangeMaximum || lineType != o.lineType
        || lineWidth != o.lineWidth || maximumSamples != o.maximumSamples || colour != o.colour
        || unusedInt != o.unusedInt || ownText != o.ownText || tail != o.tail)
        return false;
    // Arrays are compared by element, since == on them would compare addresses.
    for (int i = 0; i < 3; ++i) {
        if (unusedTexts[i] != o.unusedTexts[i])
            return false;
    }
    for (int i = 0; i < OwnInts; ++i) {
        if (own[i] != o.own[i])
            return false;
    }
    return true;
}
