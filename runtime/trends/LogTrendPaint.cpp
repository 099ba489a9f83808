/*
 * Draws one log trend onto a painter in its curve style: connected lines, filled areas, points,
 * bars or, for other styles, stairs. A paint first moves fetched rows into the drawn lists when
 * the trend is dirty or a query delivered some, then works out the vertical scale, and only then
 * draws. The lists of values and positions run in parallel, and the helpers turn them into
 * polygons, broken at gaps. An axis whose limits are equal has no scale, so it is handled apart
 * throughout.
 */
#include "LogTrend.h"

#include "LogTrendData.h"
#include "TrendPolyline.h"
#include "TrendTime.h"

#include <QPainter>
#include <QPolygonF>

#include <cmath>

void LogTrend::paint(QPainter &painter, const QString &xText, const QString &, double axisMaximum,
                     double axisMinimum, bool)
{
    // A dirty trend takes what was fetched and asks for newer rows; rows a
    // query just delivered are taken without asking again.
    // A dirty trend whose query still runs stays dirty: its next paint (at
    // the latest when that query ends) asks again.
    const bool fresh = m_data->fresh.exchange(false);
    if (m_dirty || fresh) {
        // Read before the take below, which may itself start a query and so change the state.
        const bool running = m_data->state == LogTrendData::Running;
        // Text that does not parse as a time is a point number, rounded down: 12.7 becomes 12.
        if (TrendTime::parseMs(xText) < 0)
            takeDataByPoint(int(std::floor(xText.toDouble())), m_dirty);
        else
            takeDataByTime(xText, m_dirty);
        m_dirty = m_dirty && running;
    }
    if (m_lineType == 1 && m_lineWidth > 30)
        m_lineWidth = 1;
    m_maximum = axisMaximum;
    m_minimum = axisMinimum;
    // Equal limits would divide by zero; m_scale then keeps its last value. With a plot height of
    // 200 and limits 0 to 100 the scale is 2, so the value 75 lies 50 below the top.
    if (!qFuzzyCompare(m_maximum, m_minimum))
        m_scale = m_plotHeight / (m_maximum - m_minimum);
    // Only the drawn lists are read from here on; they belong to the GUI thread, so no lock is
    // needed.
    const LogTrendData &d = *m_data;
    if (!m_enabled || d.drawnValues.isEmpty() || d.drawnPositions.isEmpty())
        return;
    const double windowHeight = painter.window().height();
    const QColor colour = m_colour;
    painter.setPen(colour);
    if (m_curveStyle == Line || m_curveStyle == Area) {
        const QList<QPolygonF> lines = polylines(windowHeight);
        if (m_curveStyle == Line) {
            painter.setPen(QPen(colour, m_lineWidth, m_lineType == 1 ? Qt::SolidLine : Qt::DashLine));
            for (const QPolygonF &line : lines)
                TrendPolyline::drawPolyline(painter, line);
            return;
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(QBrush(colour, Qt::SolidPattern));
        // Iterates by copy, since each piece is closed with two corners on the window's bottom
        // edge: below its last point first, then below its first, so that the outline does not
        // cross itself.
        for (QPolygonF area : lines) {
            if (area.size() < 2)
                continue;
            const double firstX = area.first().x();
            area.append(QPointF(area.last().x(), windowHeight));
            area.append(QPointF(firstX, windowHeight));
            painter.drawPolygon(area);
        }
        return;
    }
    const int count = qMin(d.drawnValues.size(), d.drawnPositions.size());
    const bool flat = m_maximum == m_minimum;
    if (m_curveStyle == Points) {
        QPolygonF points;
        for (int i = 0; i < count; ++i)
            points.append(QPointF(xOf(d.drawnPositions.at(i)), flat ? m_plotHeight : yOf(d.drawnValues.at(i))));
        painter.setPen(QPen(colour, 5));
        painter.drawPoints(points);
        return;
    }
    if (m_curveStyle == Bars) {
        painter.setBrush(QBrush(colour, Qt::SolidPattern));
        // Half a bar's width, the line width being a percentage of the step: width 50 and step 8
        // give 2, a bar 4 wide.
        const double h = m_lineWidth * qAbs(m_step) / 200.0;
        for (int i = 0; i < count; ++i) {
            double y = flat ? m_plotHeight : (m_maximum - d.drawnValues.at(i)) * m_scale;
            if (y < 0)
                y = 0;
            // A value at or below the axis minimum gets no height; other bars reach past the
            // window's bottom.
            const double height = y >= m_plotHeight ? 0 : windowHeight + 1;
            painter.drawRect(QRectF(std::trunc(xOf(d.drawnPositions.at(i)) - h), y, 2 * h, height));
        }
        return;
    }
    for (const QPolygonF &stairs : staircases())
        painter.drawPolyline(stairs);
}

double LogTrend::yOf(double value) const
{
    // Values off the axis are pinned one unit outside the plot: at height 200, a result of -100
    // becomes -1 and 300 becomes 201.
    return qBound(-1.0, (m_maximum - value) * m_scale, m_plotHeight + 1);
}

// Lines from the second drawn value on, broken where neighbouring positions
// lie further apart than the gap limit; a broken piece of two points or less
// is dropped, and the value after a gap only starts the next piece.
QList<QPolygonF> LogTrend::polylines(double) const
{
    const LogTrendData &d = *m_data;
    const int count = qMin(d.drawnValues.size(), d.drawnPositions.size());
    const bool flat = m_maximum == m_minimum;
    QList<QPolygonF> result;
    if (count < 2)
        return result;
    const int gap = drawnGapLimit();
    QPolygonF current;
    current.append(QPointF(xOf(d.drawnPositions.at(1)), flat ? 0 : yOf(d.drawnValues.at(1))));
    for (int i = 2; i < count; ++i) {
        if (qAbs(d.drawnPositions.at(i) - d.drawnPositions.at(i - 1)) <= gap) {
            current.append(QPointF(xOf(d.drawnPositions.at(i)), flat ? 0 : yOf(d.drawnValues.at(i))));
            continue;
        }
        if (current.size() > 2)
            result.append(current);
        current.clear();
    }
    // The last piece is added whatever its size, even empty, so callers must cope with short ones.
    result.append(current);
    return result;
}

// Each value is held from its own position to the next later one. Three values a, b, c at x 10,
// 20, 30 with a half step of 5 give (30,c), (25,c), (30,b), (20,b), (20,a), (25,a).
QList<QPolygonF> LogTrend::staircases() const
{
    const LogTrendData &d = *m_data;
    const int count = qMin(d.drawnValues.size(), d.drawnPositions.size());
    QList<QPolygonF> result;
    if (count < 1)
        return result;
    const bool flat = m_maximum == m_minimum;
    const int gap = flat ? 1 : drawnGapLimit();
    const auto y = [&](int index) { return flat ? m_plotHeight : yOf(d.drawnValues.at(index)); };
    const bool pointMode = m_xMode == 1 && !flat;
    const double half = (pointMode ? -m_step : m_step) / 2;
    // Walked from the end of the lists back to the second entry.
    const int startIndex = count - 1;
    double x = xOf(d.drawnPositions.at(startIndex));
    QPolygonF current;
    current.append(QPointF(x, y(startIndex)));
    current.append(QPointF(x - half, y(startIndex)));
    for (int i = count - 2; i >= 1; --i) {
        // The second entry is joined whatever its distance.
        if (i == 1 || qAbs(d.drawnPositions.at(i) - d.drawnPositions.at(i + 1)) <= gap) {
            current.append(QPointF(x, y(i)));
            x = xOf(d.drawnPositions.at(i));
            current.append(QPointF(x, y(i)));
        } else {
            // A piece of one value holds just two points and is dropped.
            if (current.size() > 2)
                result.append(current);
            x = xOf(d.drawnPositions.at(i));
            current.clear();
        }
    }
    current.append(QPointF(x, y(0)));
    current.append(QPointF(x + half, y(0)));
    result.append(current);
    return result;
}
