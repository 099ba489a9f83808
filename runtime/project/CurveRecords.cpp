/*
 * Reads and writes three kinds of curve data: XY channels, array ranges and dynamic curve lines.
 * Each stream states a count, which is held against the bytes left before records are read, so a
 * false count cannot cause a huge list. A record cut short ends the reading and is dropped, and
 * the ones before it are returned without any sign of the damage. Channels come in two layouts,
 * chosen by the format value at the head of their stream.
 */
#include "CurveRecords.h"

#include "BoundedStream.h"
#include "StreamVersion.h"

#include <QDataStream>

namespace {

// A flag byte, eleven 4-byte integers, four doubles and a colour make 1 + 44 + 32 + 11 = 88 bytes.
// This is the shorter layout, so it serves as the lower bound for both.
constexpr int kXyChannelOldBytes = 1 + 11 * 4 + 4 * 8 + 11;

ShortVersionInfo versionOf(quint64 packed)
{
    // Bytes 6 and 7 carry a device stamp, not part of the version.
    return ShortVersionInfo::fromULongLong(packed & Q_UINT64_C(0x0000FFFFFFFFFFFF));
}

} // namespace

bool XyChannelRecord::operator==(const XyChannelRecord &o) const
{
    return interleaved == o.interleaved && xTagId == o.xTagId && yTagId == o.yTagId
        && controlTagId == o.controlTagId && penWidth == o.penWidth && plotStyle == o.plotStyle
        && pointCountTagId == o.pointCountTagId && pointCount == o.pointCount && xMinTagId == o.xMinTagId
        && xMaxTagId == o.xMaxTagId && yMinTagId == o.yMinTagId && yMaxTagId == o.yMaxTagId && xMin == o.xMin
        && xMax == o.xMax && yMin == o.yMin && yMax == o.yMax && color == o.color && startTagId == o.startTagId
        && spare1 == o.spare1 && spare2 == o.spare2;
}

namespace XyChannelStream {

int flagOf(const QVariant &formatOrVersion)
{
    // An integer is the flag itself; anything else is taken as a packed version. Only an integer
    // can therefore give a negative flag.
    if (formatOrVersion.type() == QVariant::Int)
        return formatOrVersion.toInt();
    const ShortVersionInfo v = versionOf(formatOrVersion.toULongLong());
    // The bounds are exclusive: VERSION_0_8_8_32, VERSION_0_8_8_36 and VERSION_0_9_0_4 themselves
    // give 0, the layout without the three extra fields.
    return v > VERSION_0_9_0_4 || (v > VERSION_0_8_8_32 && v < VERSION_0_8_8_36) ? 1 : 0;
}

QList<XyChannelRecord> read(const QByteArray &bytes)
{
    QList<XyChannelRecord> channels;
    QDataStream in(bytes);
    setProjectStreamVersion(in);
    QVariant format;
    in >> format;
    qint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok || count < 0)
        return channels;
    const int flag = flagOf(format);
    // A negative flag yields default channels only, so a count of 5000 gives 1024 of them.
    if (flag < 0) {
        // No fields are stored: the count alone is no reason to allocate.
        for (qint32 i = 0; i < qMin(count, 1024); ++i)
            channels.append(XyChannelRecord());
        return channels;
    }
    if (!BoundedStream::countFits(in, quint32(count), kXyChannelOldBytes))
        return channels;
    for (qint32 i = 0; i < count; ++i) {
        XyChannelRecord c;
        in >> c.interleaved >> c.xTagId >> c.yTagId >> c.controlTagId >> c.penWidth >> c.plotStyle
            >> c.pointCountTagId >> c.pointCount >> c.xMinTagId >> c.xMaxTagId >> c.yMinTagId >> c.yMaxTagId
            >> c.xMin >> c.xMax >> c.yMin >> c.yMax;
        // The colour goes through the checked reader, which refuses a spec byte that QColor does
        // not define.
        if (in.status() != QDataStream::Ok || !BoundedStream::readOne(in, &c.color))
            break;
        if (flag != 0)
            in >> c.startTagId >> c.spare1 >> c.spare2;
        // The extra fields were read after the last check, so the status is tested again before
        // the channel is kept.
        if (in.status() != QDataStream::Ok)
            break;
        channels.append(c);
    }
    return channels;
}

QByteArray write(const QList<XyChannelRecord> &channels, const QVariant &formatOrVersion)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    setProjectStreamVersion(out);
    const int flag = flagOf(formatOrVersion);
    // The format value is stored as it was given, and the flag comes from that same value, so a
    // reader will choose the layout written here.
    out << formatOrVersion << qint32(channels.size());
    if (flag < 0)
        return bytes;
    for (const XyChannelRecord &c : channels) {
        out << c.interleaved << c.xTagId << c.yTagId << c.controlTagId << c.penWidth << c.plotStyle
            << c.pointCountTagId << c.pointCount << c.xMinTagId << c.xMaxTagId << c.yMinTagId << c.yMaxTagId
            << c.xMin << c.xMax << c.yMin << c.yMax << c.color;
        if (flag != 0)
            out << c.startTagId << c.spare1 << c.spare2;
    }
    return bytes;
}

} // namespace XyChannelStream

namespace XyArrayInfo {

QList<XyArrayRange> read(const QByteArray &bytes)
{
    QList<XyArrayRange> ranges;
    QDataStream in(bytes);
    setProjectStreamVersion(in);
    quint32 count = 0;
    in >> count;
    // Four 4-byte fields make 16 bytes a range; 40 bytes left allow a count of at most 2.
    if (in.status() != QDataStream::Ok || !BoundedStream::countFits(in, count, 16))
        return ranges;
    for (quint32 i = 0; i < count; ++i) {
        XyArrayRange r;
        in >> r.arrayTagId >> r.first >> r.last >> r.spare;
        if (in.status() != QDataStream::Ok)
            break;
        ranges.append(r);
    }
    return ranges;
}

QByteArray write(const QList<XyArrayRange> &ranges)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    setProjectStreamVersion(out);
    out << qint32(ranges.size());
    for (const XyArrayRange &r : ranges)
        out << r.arrayTagId << r.first << r.last << r.spare;
    return bytes;
}

} // namespace XyArrayInfo

namespace DynCurveStream {

QList<DynCurveLine> read(const QByteArray &bytes)
{
    QList<DynCurveLine> lines;
    QDataStream in(bytes);
    setProjectStreamVersion(in);
    QVariant version;
    quint32 count = 0;
    in >> version >> count;
    // Five 4-byte tags make 20 bytes a line. The version is read only to reach the count and has
    // no part in the layout.
    if (in.status() == QDataStream::Ok && BoundedStream::countFits(in, count, 20)) {
        for (quint32 i = 0; i < count; ++i) {
            DynCurveLine l;
            in >> l.lengthTag >> l.angleTag >> l.length2Tag >> l.angle2Tag >> l.kindTag;
            if (in.status() != QDataStream::Ok)
                break;
            lines.append(l);
        }
    }
    // The padding also runs after a failed read, so callers get at least PaddedCount lines. A
    // longer list is not shortened.
    while (lines.size() < PaddedCount)
        lines.append(DynCurveLine());
    return lines;
}

QByteArray write(const QList<DynCurveLine> &lines)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    setProjectStreamVersion(out);
    // The count includes lines that were added as padding on reading, so a short list grows once
    // it is read and written back.
    out << QVariant(1) << qint32(lines.size());
    for (const DynCurveLine &l : lines)
        out << l.lengthTag << l.angleTag << l.length2Tag << l.angle2Tag << l.kindTag;
    // read() stops after the counted lines and does not look at this closing zero.
    out << qint32(0);
    return bytes;
}

} // namespace DynCurveStream
