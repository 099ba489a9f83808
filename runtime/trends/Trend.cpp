/*
 * Holds what the kinds of trend share: the settings taken from a record, the plot geometry, the
 * scale from values to pixels, and helpers for tag access. Operations a kind may not need have
 * defaults here that do nothing. An override of read or setGeometry calls the base version first,
 * because its own steps use the range and scale set here.
 */
#include "Trend.h"

#include "TrendRecord.h"
#include "TrendTags.h"

#include <QPainter>

#include <cmath>

Trend::Trend(TrendTags *tags)
    : m_tags(tags)
{
}

Trend::~Trend() = default;

bool Trend::tick(qint64, QList<int> &)
{
    return false;
}

void Trend::setShown(bool)
{
}

void Trend::read(const TrendRecord &record)
{
    m_key = record.key();
    m_curveStyle = record.curveStyle;
    m_minimum = record.axis;
    m_maximum = record.rangeMaximum;
    // The same field supplies the minimum and the axis index. It is bounded first because
    // converting a double outside the range of int is undefined.
    m_axisIndex = int(std::trunc(qBound(-1e9, record.axis, 1e9)));
    m_lineType = record.lineType;
    m_lineWidth = record.lineWidth;
    m_maximumSamples = qMax(0, record.maximumSamples);
    m_colour.setNamedColor(record.colour);
    m_name = record.ownText;
}

bool Trend::handleTagValue(int, int, QList<int> &, QList<int> &)
{
    return false;
}

void Trend::setGeometry(bool fromLeft, int xStart, int xEnd, int plotTop, int pointCount, int, double plotHeight,
                        double pointStep)
{
    m_fromLeft = fromLeft;
    m_pointCount = pointCount;
    m_plotTop = plotTop;
    // Right to left swaps the edges and negates the step, so drawing code can add the step from
    // m_xStart in either direction.
    if (fromLeft) {
        m_step = pointStep;
        m_xStart = xStart;
        m_xEnd = xEnd;
    } else {
        m_step = -pointStep;
        m_xStart = xEnd;
        m_xEnd = xStart;
    }
    m_plotHeight = plotHeight;
    // An empty value range would give an infinite scale: the previous one stays.
    if (m_maximum != m_minimum)
        m_scale = plotHeight / (m_maximum - m_minimum);
}

void Trend::drawRulerMark(QPainter &, double, const QString &, QPoint &)
{
}

bool Trend::writeRunBit(bool)
{
    return true;
}

void Trend::setRulerTime(qint64)
{
}

void Trend::setPointOffset(int)
{
}

void Trend::setPaused(bool paused)
{
    m_paused = paused;
    // Makes the next sampling tick of a cycle trend merge the samples held during the pause.
    if (!paused)
        m_resumed = false;
}

bool Trend::writeTagBit(TrendTags *tags, int tagId, int bit, bool on)
{
    const QVariant value = tags->value(tagId);
    if (!value.isValid() || value.toString() == QLatin1String("#####"))
        return false;
    // The 64-bit shift keeps bit 31 positive. A bit outside 0 to 31 gives an empty mask, so the
    // old value is written back unchanged.
    const qint64 mask = bit >= 0 && bit <= 31 ? (qint64(1) << bit) : 0;
    const qint64 old = value.toLongLong();
    const qint64 written = on ? old | mask : old & ~mask;
    return tags->write(tagId, QVariant(written));
}

double Trend::sampleValue(TrendTags *tags, int tagId)
{
    bool ok = false;
    const double value = tags->value(tagId).toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

double Trend::sampleY(double value) const
{
    // y grows downwards from the maximum. With range 0 to 100 and height 200, value 25 gives 150,
    // while 120 gives -1 and -5 gives 201, just outside the plot.
    const double y = (m_maximum - value) * m_scale;
    if (y < 0)
        return -1;
    if (y > m_plotHeight)
        return m_plotHeight + 1;
    return y;
}

void Trend::setFloatTagFrom(int tagId)
{
    const int type = m_tags->dataType(tagId);
    m_floatTag = type == 7 || type == 8;
}

void Trend::addOnce(QList<int> &list, int value)
{
    if (!list.contains(value))
        list.append(value);
}
