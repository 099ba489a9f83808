/*
 * Lays out and paints the scales of a chart: up to four value axes, their mark lines, and an x
 * axis for time or for point values. drawScales is the entry. On a full redraw the value axes come
 * first, because they settle the plot height and both margins that the x axis, the mark lines, the
 * clip and the ruler are computed from. An axis is measured before it is drawn, so that the
 * right-hand ones can be placed back from the chart's edge. Loops that step along a scale by
 * adding to a double are bounded in most places by a step cap.
 */
#include "Chart.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Magnitudes below this print as 0, and a label step is not allowed to fall under it.
constexpr double kScaleZero = 1e-05;
// No scale walks more steps than this, whatever range and step it is given.
constexpr int kMaximumScaleSteps = 10000;

QString scaleText(double v)
{
    QString text;
    // Twelve significant digits hide the error that repeated adding builds up: 0.1 added three
    // times is 0.30000000000000004 and prints as 0.3.
    text.setNum(std::fabs(v) < kScaleZero ? 0.0 : v, 'G', 12);
    return text;
}

int scaleTextWidth(const QFontMetrics &metrics, const QString &text)
{
    return metrics.size(Qt::TextSingleLine, text).width();
}

// Gate for the spacing arithmetic: it keeps the divisor maximum - minimum above zero and NaN or
// infinity out of the loops. A negative scale passes, so the drawing code takes the absolute value
// for its pixel spacing.
bool axisDrawable(const Chart::ValueAxis &a)
{
    return a.show && std::isfinite(a.maximum) && std::isfinite(a.minimum) && a.maximum > a.minimum && a.scale != 0
        && std::isfinite(a.scale);
}

} // namespace

void Chart::drawScales(QPainter *painter)
{
    painter->setPen(m_scaleColor);
    // Set before anything is laid out: labelWidth, the axis labels and the x labels all position
    // text from this ascent.
    m_textAscent = painter->fontMetrics().ascent();
    if (m_redrawNeeded) {
        drawValueAxes(painter);
        drawXAxis(painter);
        layoutCurves();
        // Has to follow the axes, since turning the value into a pixel uses the margins they have
        // just set.
        if (m_rulerPositionTagId > 0)
            setRulerFromValue(m_rulerPositionText);
    } else if (m_showXAxis && m_xMode == 0) {
        drawTimeLabels(painter);
    } else if (m_xMode == 0) {
        // drawTimeLabels moves the window itself; with the x axis hidden it still has to move, so
        // it is done here.
        updateWindow();
    }
    painter->setClipRect(QRect(int(m_leftMargin + 1), 0, int(m_chartWidth - m_leftMargin - m_rightMargin),
                               int(m_plotHeight + 1)));
}

// Room an axis needs for its labels plus 8 pixels; 0 when it is not drawn, so its neighbour moves
// up. It measures with font() while drawAxisLabels uses the painter's metrics, so the two agree
// only while the painter carries the same font.
double Chart::labelWidth(const ValueAxis &a) const
{
    if (!axisDrawable(a))
        return 0;
    if (!m_showMarkLabels)
        return 2 + 8;
    const QFontMetrics metrics(font());
    const double t = std::fabs(m_plotHeight / (a.maximum - a.minimum) * a.scale);
    int w = 0;
    // Labelled steps closer than one ascent are not walked; the two end labels decide the width.
    // Otherwise each scale step is measured, even the ones that get no label.
    if (t * a.flag < m_textAscent) {
        w = std::max(scaleTextWidth(metrics, scaleText(a.minimum)), scaleTextWidth(metrics, scaleText(a.maximum)));
    } else {
        int steps = 0;
        for (double v = a.minimum; v <= a.maximum && steps < kMaximumScaleSteps; v += a.scale, ++steps)
            w = std::max(w, scaleTextWidth(metrics, scaleText(v)));
        // Measured separately because the steps may jump over the maximum, through rounding or a
        // range the scale does not divide.
        w = std::max(w, scaleTextWidth(metrics, scaleText(a.maximum)));
    }
    return w + 8;
}

// Places the axes from the outside in: Y3 and Y4 at the edges, then Y1 and Y2 beside them. Y1
// needs the width that drawing Y3 stores, so the order matters. Mark lines come last because they
// span between the two finished margins.
void Chart::drawValueAxes(QPainter *painter)
{
    const QFontMetrics metrics(font());
    // Without an x axis half a line remains, as the lowest label's baseline hangs half an ascent
    // below the plot.
    m_bottomMargin = m_showXAxis ? metrics.height() * 2 : metrics.height() / 2;
    m_plotHeight = std::max(1.0, m_chartRect.height() - m_bottomMargin - 1);
    ValueAxis &y1 = m_axes[Y1];
    ValueAxis &y2 = m_axes[Y2];
    ValueAxis &y3 = m_axes[Y3];
    ValueAxis &y4 = m_axes[Y4];
    y3.x = 2;
    // With a widest label of 30 pixels labelWidth gives 38, so the axis stands 40 from the edge;
    // labels start 10 further right and end exactly at the edge.
    y4.x = m_chartWidth - labelWidth(y4) - 2;
    drawLeftAxis(painter, y3);
    drawRightAxis(painter, y4);
    y1.x = y3.x + y3.width + 5;
    y2.x = y4.x - labelWidth(y2) - 5;
    drawLeftAxis(painter, y1);
    drawRightAxis(painter, y2);
    m_leftMargin = y1.x + y1.width;
    m_rightMargin = m_chartWidth - y2.x;
    for (int i : { Y3, Y4, Y1, Y2 })
        drawMarkLines(painter, m_axes[i]);
}

// The labels of an axis from its minimum up; the crowded walk skips labels and,
// with ticks under two pixels, marks each drawn label with a major tick.
// Labels closer than a line of text are crowded too, and a label that would
// still touch the one below it (at the top, where labels stop moving up) is
// left out: no two labels overlap.
void Chart::drawAxisLabels(QPainter *painter, const ValueAxis &a, double labelX, bool rightAligned, double ticksX,
                           int tickDirection)
{
    const QFontMetrics metrics = painter->fontMetrics();
    // t is pixels per scale step and l pixels per labelled step. A height of 200, range 0 to 100,
    // scale 10 and flag 2 give t = 20, l = 40 and a label every 20 units.
    const double t = std::fabs(m_plotHeight / (a.maximum - a.minimum) * a.scale);
    const double l = t * a.flag;
    const double step = std::max(kScaleZero, a.flag * a.scale);
    // Half an ascent below the tick, so that the text is centred on it.
    double y0 = m_textAscent / 2.0 + m_plotHeight;
    const int lineHeight = metrics.height();
    const bool crowded = l < lineHeight;
    qint64 k = 1;
    if (crowded) {
        // k is how many labelled steps one drawn label covers: about a quarter of the height, but
        // no less than a text line. Height 200, l = 4 and line height 16 give 12 against 4, so
        // labels stand 48 pixels apart. The 1e6 bounds the first count when l is tiny.
        k = std::max<qint64>(1, qint64(std::min(m_plotHeight * 0.25 / l, 1e6)));
        k = std::max<qint64>(k, qint64(std::ceil(lineHeight / l)));
    }
    double tickY = m_plotHeight;
    double v = a.minimum;
    double lastBaseline = std::numeric_limits<double>::infinity();
    const auto drawLabel = [&](const QString &text, double y) {
        if (lastBaseline - y < lineHeight)
            return;
        const double x = rightAligned ? labelX - scaleTextWidth(metrics, text) : labelX;
        painter->drawText(QPointF(x, y), text);
        lastBaseline = y;
    };
    for (int steps = 0; v < a.maximum && steps < kMaximumScaleSteps; ++steps) {
        // Keeps the top label inside the chart. The next position is taken from this clamped one,
        // so further labels land on the same baseline and drawLabel drops them.
        const double y = std::max(y0, m_textAscent * 0.8);
        drawLabel(scaleText(v), y);
        v += step * k;
        y0 = y - l * k;
        if (crowded && t < 2) {
            painter->drawLine(QPointF(ticksX - 8 * tickDirection, tickY), QPointF(ticksX, tickY));
            tickY -= l * k;
        }
    }
    // The maximum is labelled only if the steps land on it exactly: 0 to 100 by 30 leaves the loop
    // at 120 and gets no top label.
    if (v == a.maximum)
        drawLabel(scaleText(a.maximum), m_textAscent * 0.8);
}

void Chart::drawLeftAxis(QPainter *painter, ValueAxis &a)
{
    if (!axisDrawable(a)) {
        a.width = 0;
        return;
    }
    const double t = std::fabs(m_plotHeight / (a.maximum - a.minimum) * a.scale);
    const double l = t * a.flag;
    // A flag of zero ends here, before i % a.flag would divide by it.
    if (l <= 0)
        return;
    QPen pen = painter->pen();
    pen.setColor(a.colour.isValid() ? a.colour : m_scaleColor);
    painter->setPen(pen);
    const double lw = m_showMarkLabels ? labelWidth(a) : 2;
    // From left to right: labels, 8 pixels for the major ticks, the axis line. A 30 pixel text
    // gives lw = 38 and the line at a.x + 46, which is also the width stored at the end.
    const double labelEnd = a.x + lw;
    const double axisX = labelEnd + 8;
    if (m_showMarkLabels)
        drawAxisLabels(painter, a, labelEnd, true, axisX, 1);
    // Ticks closer than two pixels would merge, so then only the ends are drawn here and
    // drawAxisLabels adds one tick per label. Counting from the minimum puts the long ticks on the
    // labelled steps.
    if (t >= 2) {
        int i = 0;
        for (double y = m_plotHeight; y >= 0 && i < kMaximumScaleSteps; y -= t, ++i)
            painter->drawLine(QPointF(axisX - (i % a.flag == 0 ? 8 : 4), y), QPointF(axisX, y));
    } else {
        painter->drawLine(QPointF(axisX - 8, m_plotHeight), QPointF(axisX, m_plotHeight));
    }
    painter->drawLine(QPointF(axisX - 8, 0), QPointF(axisX, 0));
    painter->drawLine(QPointF(axisX, 0), QPointF(axisX, m_plotHeight));
    a.width = lw + 8;
}

// Mirror image of drawLeftAxis: a.x is the axis line itself, ticks and labels run to its right.
void Chart::drawRightAxis(QPainter *painter, ValueAxis &a)
{
    if (!axisDrawable(a)) {
        a.width = 0;
        return;
    }
    const double t = std::fabs(m_plotHeight / (a.maximum - a.minimum) * a.scale);
    const double l = t * a.flag;
    if (l <= 0)
        return;
    QPen pen = painter->pen();
    pen.setColor(a.colour.isValid() ? a.colour : m_scaleColor);
    painter->setPen(pen);
    const double lw = m_showMarkLabels ? labelWidth(a) : 2;
    // Ten pixels clear the 8 pixel major tick.
    if (m_showMarkLabels)
        drawAxisLabels(painter, a, a.x + 10, false, a.x, -1);
    if (t >= 2) {
        int i = 0;
        for (double y = m_plotHeight; y >= 0 && i < kMaximumScaleSteps; y -= t, ++i)
            painter->drawLine(QPointF(a.x + (i % a.flag == 0 ? 8 : 4), y), QPointF(a.x, y));
    } else {
        painter->drawLine(QPointF(a.x + 8, m_plotHeight), QPointF(a.x, m_plotHeight));
    }
    painter->drawLine(QPointF(a.x + 8, 0), QPointF(a.x, 0));
    painter->drawLine(QPointF(a.x, 0), QPointF(a.x, m_plotHeight));
    a.width = lw + 8;
}

void Chart::drawMarkLines(QPainter *painter, const ValueAxis &a)
{
    // At least two lines are needed, as the spacing divides by n - 1. Five lines over 200 pixels
    // fall at 0, 50, 100, 150 and 200, both ends included.
    if (!a.showMarkLines || a.markLines <= 1)
        return;
    painter->save();
    painter->setPen(QPen(a.colour.isValid() ? a.colour : m_scaleColor, 1, Qt::DotLine));
    const int n = std::min(a.markLines, kMaximumScaleSteps);
    for (int i = 0; i < n; ++i) {
        const int y = int(m_plotHeight / (n - 1) * i);
        painter->drawLine(QPointF(m_leftMargin, y), QPointF(m_chartWidth - m_rightMargin, y));
    }
    painter->restore();
}

void Chart::drawXAxis(QPainter *painter)
{
    if (!m_showXAxis)
        return;
    const double x0 = m_leftMargin + 0.5;
    const double xr = m_chartWidth - (m_rightMargin + 0.5);
    const double y = m_plotHeight + 1;
    painter->drawLine(QPointF(x0, y), QPointF(xr, y));
    if (m_xMode == 0) {
        painter->drawLine(QPointF(x0, y), QPointF(x0, y + 8));
        painter->drawLine(QPointF(xr, y), QPointF(xr, y + 8));
        // m_xScale is the tick distance in seconds here: a 600 pixel axis over 60 seconds with a
        // scale of 10 has a tick every 100 pixels.
        if (m_chartWidth > 400 && m_xScale != 0 && m_timeInterval != 0 && m_timeInterval < 801) {
            const double step = (xr - x0) / m_timeInterval * m_xScale;
            if (step > 0) {
                int i = 0;
                for (double x = x0 + step; x < xr && i < kMaximumScaleSteps; x += step, ++i)
                    painter->drawLine(QPointF(x, y), QPointF(x, y + 4));
            }
        }
        return;
    }
    // Outside time mode this text holds the window's lower value; rulerText adds the ruler's
    // offset to it.
    m_xPositionText = QString::number(m_xMin, 'g', 6);
    drawPointScale(painter, x0, xr, y, m_xScale);
}

// Doubles the step s until minor ticks are two pixels apart and the widest label fits its spacing,
// then draws ticks and labels on multiples of the label step. With 500 pixels, 0 to 1000, s = 1,
// flag 5 and 28 pixel labels it stops at s = 16: ticks 8 pixels apart, a label every 80 units and
// 40 pixels.
void Chart::drawPointScale(QPainter *painter, double x0, double xr, double y, double s)
{
    const double minimum = m_xMin;
    const double maximum = m_xMax;
    if (!std::isfinite(minimum) || !std::isfinite(maximum) || !std::isfinite(s) || m_xFlag == 0)
        return;
    const QFontMetrics metrics = painter->fontMetrics();
    double p = 0;
    double labelStep = 0;
    for (int doublings = 0;; ++doublings) {
        if (maximum == minimum || s == 0)
            return;
        p = (xr - x0) / (maximum - minimum) * s;
        if (p < 0)
            return;
        labelStep = s * m_xFlag;
        if (labelStep < 0)
            return;
        // Over a hundred labels are not measured; this width normally forces another doubling
        // instead.
        int w = 65535;
        if (labelStep > 0 && (maximum - minimum) / labelStep <= 100) {
            w = 0;
            for (double v = minimum; v <= maximum; v += labelStep)
                w = std::max(w, scaleTextWidth(metrics, scaleText(v)));
        }
        if ((p >= 2 && w <= p * m_xFlag) || doublings > 60)
            break;
        s *= 2;
    }
    // The multiple of labelStep at or below the minimum; the small addition lets a minimum a
    // rounding error short of a multiple count as on it. For a minimum of 130 and a step of 80 it
    // is 80, which lies offset pixels outside the axis.
    const double first = std::floor((minimum + labelStep * 1e-06) / labelStep) * labelStep;
    const double offset = p * (minimum - first) / s;
    const double dir = m_fromLeft ? 1 : -1;
    double x = m_fromLeft ? x0 - offset : xr + offset;
    double v = first;
    unsigned i = 0;
    // Skips ticks outside the axis, still counting i so that long ticks stay on the labelled
    // values.
    while (m_fromLeft ? x < x0 : x > xr) {
        v += s;
        ++i;
        x += dir * p;
    }
    for (int steps = 0; v <= maximum && steps < kMaximumScaleSteps; ++steps) {
        painter->drawLine(QPointF(x, y), QPointF(x, y + (i % m_xFlag == 0 ? 8 : 4)));
        v += s;
        ++i;
        x += dir * p;
    }
    if (!m_showMarkLabels)
        return;
    const double baseline = y + m_textAscent + 8;
    x = m_fromLeft ? x0 - offset : xr + offset;
    // End labels are aligned inward so they do not stick out past the axis; those between are
    // centred on their ticks.
    if (first == minimum) {
        const QString text = scaleText(first);
        painter->drawText(QPointF(m_fromLeft ? x : x - scaleTextWidth(metrics, text), baseline), text);
    }
    v = first + labelStep;
    for (int steps = 0; v < maximum && steps < kMaximumScaleSteps; v += labelStep, ++steps) {
        x += dir * p * m_xFlag;
        const QString text = scaleText(v);
        painter->drawText(QPointF(x - scaleTextWidth(metrics, text) / 2, baseline), text);
    }
    if (v == maximum) {
        x += dir * p * m_xFlag;
        const QString text = scaleText(maximum);
        painter->drawText(QPointF(m_fromLeft ? x - scaleTextWidth(metrics, text) : x, baseline), text);
    }
}

// updateWindow runs first because both texts derive from the window end it sets. With m_fromLeft
// the newest time stands on the left.
void Chart::drawTimeLabels(QPainter *painter)
{
    updateWindow();
    if (!m_windowEnd.isValid())
        return;
    const QString endText = m_windowEnd.toString(m_displayFormat);
    const QString startText = m_windowEnd.addSecs(-m_timeInterval).toString(m_displayFormat);
    const int w = scaleTextWidth(painter->fontMetrics(), startText);
    const double baseline = m_plotHeight + 1 + m_textAscent + 8;
    const double leftX = m_leftMargin + 1;
    const double rightX = m_chartWidth - (m_rightMargin + 1) - w;
    painter->drawText(QPointF(m_fromLeft ? rightX : leftX, baseline), startText);
    painter->drawText(QPointF(m_fromLeft ? leftX : rightX, baseline), endText);
}
