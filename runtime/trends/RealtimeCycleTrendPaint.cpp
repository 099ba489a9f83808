/*
 * Draws the shown samples in the trend's curve style. The x text selects the window: text with a
 * colon is a time, other text a sample position. From it prepareDraw sets the first sample index,
 * the fractional offset and the pixels per sample, which drawSamples then uses, so it has to run
 * first. The step and scroll offset are kept afterwards for rulerText, which maps a ruler position
 * back to a sample.
 */
#include "RealtimeCycleTrend.h"

#include "TrendPolyline.h"
#include "TrendTime.h"

#include <QPainter>
#include <QPolygonF>

#include <cmath>

void RealtimeCycleTrend::paint(QPainter &painter, const QString &xText, const QString &, double axisMaximum,
                               double axisMinimum, bool sweep)
{
    if (m_shown.isEmpty())
        return;
    const TrendSampleList samples = m_shown;
    double step = m_step;
    if (axisMaximum != m_maximum || axisMinimum != m_minimum) {
        m_maximum = axisMaximum;
        m_minimum = axisMinimum;
        rescale();
    }
    painter.setPen(m_colour);
    const bool timeAxis = xText.contains(QLatin1Char(':'));
    if (prepareDraw(samples, xText, step)) {
        drawSamples(painter, samples, samples.size() - m_firstDrawn, step, timeAxis && sweep);
        m_savedStep = step;
    }
}

bool RealtimeCycleTrend::prepareDraw(const TrendSampleList &samples, const QString &xText, double &step)
{
    m_firstDrawn = 0;
    m_subSampleOffset = 0;
    const int n = samples.size();
    if (n == 0)
        return false;
    const bool timeAxis = xText.contains(QLatin1Char(':'));
    int start = 0;
    qint64 t = 0;
    if (!timeAxis) {
        start = int(std::floor(xText.toDouble()));
    } else {
        // The incoming step covers 10 ticks; this makes it the width of one sample. A step of 8 at
        // a cycle of 5 becomes 4 pixels.
        step = divisorCycle() * step / 10;
        t = TrendTime::parseMs(xText);
        if (t < samples.last().time) {
            m_firstDrawn = -1;
            return false;
        }
        // A time at most 100 ms before the newest sample, or later than it, starts drawing at
        // index 0.
        if (t >= samples.first().time - 100) {
            start = -1;
        } else {
            int lo = 0;
            int hi = n;
            start = -1;
            // Binary search over descending times: the sample at lo is newer than t, the one at hi
            // is older or past the end. Without an exact match it settles on the nearest newer
            // sample. For times 500, 400, 300, 200 and t = 350, hi becomes 2, lo becomes 1 and
            // start is 1.
            while (start < 0) {
                if (hi - lo <= 1) {
                    start = lo;
                    break;
                }
                const int mid = (lo + hi) / 2;
                const qint64 midTime = samples.at(mid).time;
                if (midTime == t)
                    start = mid;
                else if (t < midTime)
                    lo = mid;
                else
                    hi = mid;
            }
        }
    }
    if (start > 0) {
        if (n < start)
            return false;
        m_firstDrawn = qMin(start, n);
    }
    // Position 2.25 starts at index 2 with offset -0.25, which shifts the curve back by a quarter
    // of a step.
    if (!timeAxis) {
        const double v = xText.toDouble();
        m_subSampleOffset = std::floor(v) - v;
        return true;
    }
    if (m_firstDrawn >= n)
        return false;
    // The offset is in samples: negative when the first sample is newer than t, positive when t
    // lies past the newest one and leaves a gap. A gap wider than the plot leaves nothing to draw.
    m_subSampleOffset = double(t - samples.at(m_firstDrawn).time) / (divisorCycle() * 100.0);
    return m_subSampleOffset <= m_pointCount;
}

double RealtimeCycleTrend::drawnY(const TrendSample &sample) const
{
    // An empty range gives no usable scale, so the curve lies on the bottom of the plot.
    return m_maximum == m_minimum ? m_plotHeight : sample.y;
}

void RealtimeCycleTrend::applyPen(QPainter &painter) const
{
    if (m_curveStyle == Line) {
        QPen pen(m_colour, m_lineWidth, m_lineType == 1 ? Qt::SolidLine : Qt::DashLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
    } else if (m_curveStyle == Area || m_curveStyle == Bars) {
        painter.setPen(m_curveStyle == Area ? QPen(Qt::NoPen) : QPen(m_colour));
        painter.setBrush(QBrush(m_colour, Qt::SolidPattern));
    } else {
        painter.setPen(m_colour);
        painter.setBrush(Qt::NoBrush);
    }
}

void RealtimeCycleTrend::drawSamples(QPainter &painter, const TrendSampleList &samples, int count, double step,
                                     bool hangFromEnd)
{
    if (m_subSampleOffset > m_pointCount)
        return;
    int c = count;
    // Rounding up keeps the sample that only partly reaches into the plot: 21 points with offset
    // -0.5 give 22 samples.
    if (c + m_subSampleOffset > m_pointCount)
        c = int(std::ceil(float(m_pointCount - m_subSampleOffset)));
    m_scrollOffset = 0;
    // Moves the curve by the part of the cycle already elapsed, so that it glides between samples:
    // with a step of 4, a cycle of 5 and 250 ms accumulated, it moves 2 pixels.
    if (m_liveScroll && m_xMode == 0)
        m_scrollOffset = (step / divisorCycle()) * double(m_accumulator) / 100.0;
    double x = 0;
    // Index 0 is the newest sample and x advances towards older ones. A short list hung from the
    // end puts its oldest drawn sample at m_xEnd; otherwise the newest one starts at m_xStart. A
    // negative step makes the same loops run right to left.
    if (c < m_pointCount && hangFromEnd) {
        x = m_xEnd - m_scrollOffset - m_subSampleOffset * step;
        x -= step * (c - 1);
    } else {
        x = m_xStart + m_scrollOffset + m_subSampleOffset * step;
    }
    if (!m_enabled || c <= 0)
        return;
    const int first = qMax(0, m_firstDrawn);
    c = qMin(c, samples.size() - first);
    applyPen(painter);
    const double windowHeight = painter.window().height();
    if (m_curveStyle >= Points && m_curveStyle <= Area) {
        QPolygonF points;
        points.reserve(c + 2);
        for (int i = 0; i < c; ++i, x += step)
            points.append(QPointF(x, drawnY(samples.at(first + i))));
        if (m_curveStyle == Line)
            TrendPolyline::drawPolyline(painter, points);
        else if (m_curveStyle == Points)
            painter.drawPoints(points);
        else if (points.size() > 1) {
            // Two corners at the window's bottom close the area below the curve.
            const double firstX = points.first().x();
            points.append(QPointF(points.last().x(), windowHeight));
            points.append(QPointF(firstX, windowHeight));
            painter.drawPolygon(points);
        }
    } else if (m_curveStyle == Bars) {
        // For bars the line width is a percentage of the step, and h is half the bar: width 100
        // with step 8 gives h = 4.
        const double h = m_lineWidth * qAbs(step) / 200.0;
        for (int i = 0; i < c; ++i, x += step) {
            const double y = drawnY(samples.at(first + i));
            // A y beyond the plot height marks a value below the minimum, which gets a bar of no
            // height.
            const double height = y > m_plotHeight ? 0 : windowHeight + 1;
            painter.drawRect(QRectF(std::trunc(x - h), y, 2 * h, height));
        }
    } else if (m_curveStyle == Steps) {
        QPolygonF stairs;
        double previousY = 0;
        for (int i = 0; i < c; ++i, x += step) {
            // Each later sample adds a horizontal run at the previous y, then a vertical jump:
            // (0,10) and (4,20) become (0,10), (4,10), (4,20).
            const double y = drawnY(samples.at(first + i));
            if (i > 0)
                stairs.append(QPointF(x, previousY));
            stairs.append(QPointF(x, y));
            previousY = y;
        }
        painter.drawPolyline(stairs);
    }
}

void RealtimeCycleTrend::drawRulerMark(QPainter &painter, double rulerX, const QString &valueText, QPoint &mark)
{
    if (m_shown.isEmpty())
        return;
    const double x = m_fromLeft ? m_xStart + rulerX : m_xStart - rulerX;
    const double wanted = valueText.toDouble();
    double y = 0;
    // The mark takes its height from the newest shown sample whose value matches the text within
    // 0.0001.
    for (const TrendSample &sample : qAsConst(m_shown)) {
        if (qAbs(sample.value - wanted) < 0.0001) {
            y = sample.y;
            break;
        }
    }
    mark = QPoint(int(x), int(y));
    painter.setPen(QPen(m_colour, 1, Qt::SolidLine));
    painter.setBrush(QBrush(m_colour, Qt::SolidPattern));
    painter.drawEllipse(QRect(int(x) - 3, int(y) - 3, 6, 6));
}
