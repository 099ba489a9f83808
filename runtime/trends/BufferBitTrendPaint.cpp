/*
 * Draws the stored batches as points, a line, a filled area, bars or stairs. paint() takes over
 * the axis limits, derives the scale and the scroll position, then has drawBatch() draw the newest
 * batch alone or, in a sweep, all of them. The two share these values through members, so
 * drawBatch() relies on paint() having set them first.
 */
#include "BufferBitTrend.h"

#include <QPainter>
#include <QPolygonF>

#include <cmath>

void BufferBitTrend::paint(QPainter &painter, const QString &xText, const QString &, double axisMaximum,
                           double axisMinimum, bool sweep)
{
    if (!m_hasData)
        return;
    if (m_lineType == 1 && m_lineWidth > 30)
        m_lineWidth = 1;
    m_maximum = axisMaximum;
    m_minimum = axisMinimum;
    // Equal limits would divide by zero. The old scale then stays, and drawBatch() makes the same
    // test and does not use it.
    if (m_maximum != m_minimum)
        m_scale = m_plotHeight / (m_maximum - m_minimum);
    painter.setPen(m_colour);
    const double position = xText.toDouble();
    // Position 12.25 gives first sample 12 and offset -0.25, so x0 lies a quarter step before
    // m_xStart. Text that is no number counts as 0.
    m_firstDrawn = int(std::floor(position));
    m_subSampleOffset = m_firstDrawn - position;
    // A disabled trend still has its limits, scale and position brought up to date.
    if (!m_enabled)
        return;
    const double x0 = m_xStart + m_subSampleOffset * m_step;
    const int batches = sweep ? BatchCount : 1;
    for (int k = 0; k < batches; ++k) {
        QColor colour = m_colour;
        // Older batches fade, from 255 for batch 0 to 30 for batch 9; a BatchCount above 11 would
        // make the alpha negative.
        colour.setAlpha(255 - 25 * k);
        drawBatch(painter, m_batches[k], x0, colour);
    }
}

void BufferBitTrend::drawBatch(QPainter &painter, const QList<double> &values, double x0, const QColor &colour)
{
    const int count = qMin(m_maximumSamples, values.size());
    const bool flat = m_maximum == m_minimum;
    const double windowHeight = painter.window().height();
    const double bottom = m_plotTop + m_plotHeight;
    if (m_curveStyle >= Points && m_curveStyle <= Area) {
        QPolygonF points;
        for (int i = flat ? qMax(0, m_firstDrawn) : 0; i < count; ++i) {
            double y = m_plotHeight;
            if (!flat) {
                y = m_plotTop + (m_maximum - values.at(i)) * m_scale;
                // Values beyond the limits are held one unit outside the plot, so they do not look
                // like values on its edge.
                if (y < m_plotTop)
                    y = m_plotTop - 1;
                else if (y >= bottom)
                    y = bottom + 1;
            }
            points.append(QPointF(x0 + (i - m_firstDrawn) * m_step, y));
        }
        if (m_curveStyle == Line) {
            painter.setPen(QPen(colour, m_lineWidth, m_lineType == 1 ? Qt::SolidLine : Qt::DashLine));
            painter.drawPolyline(points);
        } else if (m_curveStyle == Points) {
            painter.setPen(colour);
            painter.drawPoints(points);
        } else if (points.size() > 1) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QBrush(colour, Qt::SolidPattern));
            const double firstX = points.first().x();
            points.append(QPointF(points.last().x(), windowHeight));
            points.append(QPointF(firstX, windowHeight));
            painter.drawPolygon(points);
        }
        return;
    }
    if (m_curveStyle == Bars) {
        painter.setPen(colour);
        painter.setBrush(QBrush(colour, Qt::SolidPattern));
        // Half the bar's width, with m_lineWidth as a percentage of the step: 50 with a step of 8
        // gives 2, a bar 4 wide.
        const double h = m_lineWidth * qAbs(m_step) / 200.0;
        for (int i = 0; i < count; ++i) {
            double y = flat ? m_plotHeight : (m_maximum - values.at(i)) * m_scale;
            if (y < 0)
                y = 0;
            const double height = y >= m_plotHeight ? 0 : windowHeight + 1;
            const double x = x0 + i * m_step;
            painter.drawRect(QRectF(std::trunc(x - h), y, 2 * h, height));
        }
        return;
    }
    // Steps: each value holds for a step, the first and last for half of one.
    if (count == 0)
        return;
    const auto yOf = [this, flat](double value) {
        if (flat)
            return m_plotHeight;
        return qBound(-1.0, (m_maximum - value) * m_scale, m_plotHeight + 1);
    };
    painter.setPen(colour);
    QPolygonF stairs;
    double x = x0;
    stairs.append(QPointF(x, yOf(values.at(0))));
    x += m_step / 2;
    stairs.append(QPointF(x, yOf(values.at(0))));
    // Repeating x at the new height draws the riser between two values.
    for (int i = qMax(1, m_firstDrawn + 1); i <= count - 2; ++i) {
        stairs.append(QPointF(x, yOf(values.at(i))));
        x += m_step;
        stairs.append(QPointF(x, yOf(values.at(i))));
    }
    if (count > 1) {
        stairs.append(QPointF(x, yOf(values.at(count - 1))));
        x += m_step / 2;
        stairs.append(QPointF(x, yOf(values.at(count - 1))));
    }
    painter.drawPolyline(stairs);
}
