#ifndef CURVERECORDS_H
#define CURVERECORDS_H

#include "ShortVersionInfo.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QVariant>

// One channel of an XY curve's "xyChannelData".
struct XyChannelRecord
{
    bool interleaved = false;
    qint32 xTagId = -1;
    qint32 yTagId = -1;
    qint32 controlTagId = -1;
    qint32 penWidth = 1;
    qint32 plotStyle = 1;
    qint32 pointCountTagId = -1;
    qint32 pointCount = 20;
    qint32 xMinTagId = -1;
    qint32 xMaxTagId = -1;
    qint32 yMinTagId = -1;
    qint32 yMaxTagId = -1;
    double xMin = 0;
    double xMax = 100;
    double yMin = 0;
    double yMax = 100;
    QColor color = QColor(0, 0, 0, 255);
    qint32 startTagId = -1;
    qint32 spare1 = -1;
    qint32 spare2 = -1;

    bool operator==(const XyChannelRecord &o) const;
};

// "xyChannelData": a QVariant (an int format flag, or a packed project
// version from which the flag follows), the channel count, the channels;
// the newer format (flag not 0) adds three ints per channel, a negative flag
// stores no fields at all. The count is checked against the bytes left; a
// damaged stream keeps the whole channels before the damage.
namespace XyChannelStream {

int flagOf(const QVariant &formatOrVersion);
QList<XyChannelRecord> read(const QByteArray &bytes);
QByteArray write(const QList<XyChannelRecord> &channels, const QVariant &formatOrVersion);

} // namespace XyChannelStream

// "xyArrayInfo": a count, then per entry the array tag id, the first and the
// last element tag id and a spare int.
struct XyArrayRange
{
    qint32 arrayTagId = -1;
    qint32 first = -1;
    qint32 last = -1;
    qint32 spare = 0;
};

namespace XyArrayInfo {

QList<XyArrayRange> read(const QByteArray &bytes);
QByteArray write(const QList<XyArrayRange> &ranges);

} // namespace XyArrayInfo

// One configured line of a dynamic curve: five tag ids, -1 for none.
struct DynCurveLine
{
    qint32 lengthTag = -1;
    qint32 angleTag = -1;
    qint32 length2Tag = -1;
    qint32 angle2Tag = -1;
    qint32 kindTag = -1;

    bool operator==(const DynCurveLine &o) const
    {
        return lengthTag == o.lengthTag && angleTag == o.angleTag && length2Tag == o.length2Tag
            && angle2Tag == o.angle2Tag && kindTag == o.kindTag;
    }
};

// "dynCurveData": a QVariant data version, a count, the lines, one more int.
// Read lines are padded with empty ones up to 32.
namespace DynCurveStream {

constexpr int PaddedCount = 32;

QList<DynCurveLine> read(const QByteArray &bytes);
QByteArray write(const QList<DynCurveLine> &lines);

} // namespace DynCurveStream

#endif
