/*
 * Draws an XY curve in two layers: scales painted directly on each paint, and a cached image
 * holding background, guides and channels. paint compares the size with m_layoutSize and checks
 * m_needsRefresh; if either calls for it, the refresh timer is started, and its timeout ends in
 * renderPlot, which rebuilds the image and asks for another paint. Guides and pixel points are
 * relative to the image's corner, while scales and buttons are placed by geometry(). The Y scale
 * also records its widest label, from which boundingRect reserves space on the left.
 */
#include "XYCurve.h"

#include "ButtonItem.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTimer>
#include <QtMath>

#include <cmath>

// The X and Y scales of an XY curve: ticks and labels whose step doubles
// until ticks lie 2 px apart and labels fit between them.
class XYCurveScales
{
public:
    XYCurveScales(XYCurve &curve, QPainter &painter)
        : m_curve(curve)
        , m_painter(painter)
        , m_g(curve.geometry())
        , m_plotWidth(curve.plotRect().width())
        , m_ascent(painter.fontMetrics().ascent())
    {
    }

    // Measures the labels a step would give. A step that is not positive, or more than 100 steps
    // in the range, returns 65535, wider than any real gap; this makes the callers double the step
    // and keeps the loop here short.
    int maxLabelWidth(double max, double min, double step) const
    {
        if (!(step > 0) || (max - min) / step > 100)
            return 65535;
        int widest = 0;
        for (double v = min; v <= max; v += step)
            widest = qMax(widest, textWidth(label(v)));
        return widest;
    }

    // Draws ticks every s units and a label at every n-th tick. With a 200 px plot, a range of 0
    // to 100 and s = 5, ticks lie 199.5 / 100 * 5, about 10 px, apart, and labels every 20 units
    // have about 40 px each. If the widest label needs more, the method calls itself with s = 10.
    void drawXTicks(double s, double max, double min)
    {
        const int n = max - min < 20 ? 1 : 4;
        // An empty or endless range and a zero step must leave here, since doubling the step would
        // never reach a usable spacing.
        if (qFuzzyCompare(max, min) || qFuzzyIsNull(s) || !std::isfinite(max - min))
            return;
        const double pxStep = ((m_plotWidth - 0.5) / (max - min)) * s;
        const double labelStep = s * n;
        if (pxStep < 0 || labelStep < 0)
            return;
        if (pxStep < 2 || maxLabelWidth(max, min, labelStep) > pxStep * n) {
            drawXTicks(2 * s, max, min);
            return;
        }
        const double bottom = m_g.y() + m_g.height();
        const double right = m_g.x() + m_g.width();
        const double baseline = bottom + m_ascent + 8;
        const double first = std::floor(((min + labelStep * 1e-6) / labelStep) * labelStep);
        int i = 0;
        double x = m_g.x();
        for (double v = first; v <= max; v += s, x += pxStep, ++i)
            m_painter.drawLine(QLineF(x, bottom, x, bottom + (i % n == 0 ? 8 : 4)));
        x = m_g.x();
        double v = first;
        // The label at the minimum starts at the plot's left edge instead of being centred, so it
        // does not reach out over the Y axis.
        if (qFuzzyCompare(v, min)) {
            const QString text = label(v);
            if (x <= m_plotWidth && x + textWidth(text) < right)
                m_painter.drawText(QPointF(x, baseline), text);
        }
        x += pxStep * n;
        v += labelStep;
        for (; v < max; v += labelStep, x += pxStep * n) {
            const QString text = label(v);
            const int half = textWidth(text) / 2;
            // Shifts a centred label left so that it ends 1 px before the right edge.
            if (x + half > right)
                x = right - half - 1;
            m_painter.drawText(QPointF(x - half, baseline), text);
        }
        // Steps add up rounding errors, hence the fuzzy comparison. The label at the maximum is
        // right-aligned to end at its tick.
        if (qFuzzyCompare(v, max)) {
            const QString text = label(v);
            x -= textWidth(text);
            if (x <= right)
                m_painter.drawText(QPointF(x, baseline), text);
        }
    }

    void drawYScale(double max, double min, double s, int n, const QColor &colour, double span)
    {
        if (max <= min || qAbs(s) <= 1e-12 || !std::isfinite(max - min))
            return;
        const double range = max - min;
        const double pxStep = qAbs(span / range * s);
        const double pxLabel = range >= 20 ? pxStep * n : pxStep;
        if (pxLabel <= 0)
            return;
        // The step is doubled before the painter is saved, so the recursion leaves no unmatched
        // save behind. For a range of 100 over 200 px, s = 5 gives 10 px per tick and, with n = 4,
        // 40 px per label.
        if (pxStep < 2 || maxLabelWidth(max, min, s) > pxLabel) {
            drawYScale(max, min, 2 * s, n, colour, span);
            return;
        }
        m_painter.save();
        QPen pen = m_painter.pen();
        pen.setColor(colour);
        m_painter.setPen(pen);
        const double labelStep = qMax(1e-5, range >= 20 ? s * n : s);
        const double labelX = m_g.x() - 12;
        // A text position is its baseline; half the ascent lower centres the label on its tick.
        double y = m_g.y() + m_g.height() + m_ascent / 2;
        const double top = m_g.y();
        const double limit = m_g.y() + m_g.height() + 32;
        const int h = m_painter.fontMetrics().height();
        // Draws a label right-aligned at atX, but only if conditionY lies within the vertical
        // limits; the width is returned even when nothing was drawn. Values below 1e-5 in size
        // print as 0, because summing steps from a negative minimum can leave a tiny remainder
        // there.
        const auto draw = [&](double value, double atX, double atY, double conditionY) {
            const QString text = label(qAbs(value) < 1e-5 ? 0.0 : value);
            const int w = textWidth(text);
            if (conditionY + h < limit && conditionY > top)
                m_painter.drawText(QPointF(atX - w, atY), text);
            return w;
        };
        double v = min;
        if (pxLabel >= m_ascent) {
            m_curve.m_widestYLabel = 0;
            for (; v < max; v += labelStep, y -= pxLabel) {
                const int w = draw(v, std::trunc(labelX), y, y);
                m_curve.m_widestYLabel = qMax(m_curve.m_widestYLabel, w);
            }
        } else {
            // Labels closer together than one ascent are thinned out to about a quarter of the
            // span. With a span of 200 px and 10 px per label, k is 5 and labels stand 50 px
            // apart.
            const int k = qMax(1, int(0.25 * span / pxLabel));
            for (; v < max; v += labelStep * k, y -= pxLabel * k) {
                y = qMax(y, 0.8 * m_ascent);
                draw(v, labelX, y, y);
            }
        }
        if (qFuzzyCompare(v, max))
            draw(v, labelX, m_g.y() + 0.8 * m_ascent, y);
        int i = 0;
        for (double ty = m_g.y() + m_g.height(); ty >= m_g.y(); ty -= pxStep, ++i)
            m_painter.drawLine(QLineF(m_g.x() - (i % n == 0 ? 8 : 4), ty, m_g.x(), ty));
        // Closes the axis with a long tick at the top, which the stepped ticks may miss.
        m_painter.drawLine(QLineF(m_g.x() - 8, m_g.y(), m_g.x(), m_g.y()));
        m_painter.drawLine(QLineF(m_g.x(), m_g.y(), m_g.x(), m_g.y() + m_g.height()));
        m_painter.restore();
    }

    // Twelve significant digits hide the noise of repeated addition: 0.1 + 0.2 prints as 0.3.
    static QString label(double v) { return QString::number(v, 'G', 12); }

private:
    int textWidth(const QString &text) const { return m_painter.fontMetrics().horizontalAdvance(text); }

    XYCurve &m_curve;
    QPainter &m_painter;
    QRectF m_g;
    int m_plotWidth;
    int m_ascent;
};

QRect XYCurve::plotRect() const
{
    return QRectF(0, 0, geometry().width(), geometry().height()).toRect();
}

QRectF XYCurve::boundingRect() const
{
    const QRectF g = geometry();
    int left = 0;
    // Before any Y label was measured, m_widestYLabel is 0 and the first channel's yMax gives the
    // estimate for the left margin.
    if (!m_channels.isEmpty()) {
        const QFontMetrics metrics(font());
        left = qMax(metrics.horizontalAdvance(QString::number(m_channels.first().record.yMax, 'f', 0)),
                    m_widestYLabel)
            + 10;
    }
    int bottom = 32;
    if (!m_showMarkLabels) {
        left = 0;
        bottom = 0;
    }
    // Comes after the label margins so that buttons get their space with labels off too. A button
    // 40 px high gives 2 * (40 + 8) = 96 px.
    if (m_showButtons)
        bottom = int(2 * (m_buttons[0]->boundingRect().height() + 8));
    return QRectF(g.x() - 2 - left, g.y(), g.width() + 2 + left, g.height() + bottom + 2);
}

void XYCurve::relayoutButtons()
{
    const QRect plot = plotRect();
    const int bw = int(m_buttons[0]->boundingRect().width());
    const int bh = int(m_buttons[0]->boundingRect().height());
    const int x0 = (plot.right() - plot.left() - 3 * bw - 14) / 2;
    const int xs = int(x0 + geometry().x() + bw / 2);
    const int ys = int(geometry().y() + geometry().height() + bh + 16);
    for (int i = 0; i < 3; ++i)
        m_buttons[i]->setPos(xs + i * (bw + 5), ys);
    // QRect::right() is left + width - 1, so with buttons 80 px wide, which need 254, the plot
    // must be at least 255 px wide. In a narrower plot all three are hidden.
    const bool fits = plot.right() - plot.left() >= 3 * bw + 14;
    for (ButtonItem *button : m_buttons)
        button->setVisible(m_showButtons && fits);
}

// Splits each side into n + 1 equal parts, so no guide falls on an edge: three X guides in a width
// of 200 stand at 50, 100 and 150.
void XYCurve::buildGuides()
{
    const double w = geometry().width();
    const double h = geometry().height();
    m_guides.clear();
    for (int i = 1; i <= m_xGuides; ++i)
        m_guides.append(QLineF(i * w / (m_xGuides + 1), 0, i * w / (m_xGuides + 1), h));
    for (int i = 1; i <= m_yGuides; ++i)
        m_guides.append(QLineF(0, i * h / (m_yGuides + 1), w, i * h / (m_yGuides + 1)));
}

void XYCurve::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QRectF g = geometry();
    // m_layoutSize starts at -1 by -1, so the first paint counts as a resize and creates the
    // image.
    const bool resized = !qFuzzyCompare(float(g.width()), float(m_layoutSize.width()))
        || !qFuzzyCompare(float(g.height()), float(m_layoutSize.height()));
    if (resized || m_needsRefresh) {
        m_needsRefresh = false;
        buildGuides();
        if (resized) {
            // Until the timer fires, the new image shows only the background. The minimum of 1 by
            // 1 keeps an item of zero size from getting a null pixmap, and the block ends the fill
            // painter before the image is drawn.
            m_plotImage = QPixmap(g.size().toSize().expandedTo(QSize(1, 1)));
            m_plotImage.fill(Qt::transparent);
            QPainter fill(&m_plotImage);
            fill.fillRect(QRectF(QPointF(0, 0), g.size()), brush());
        }
        m_refreshTimer->start();
    }
    if (m_plotImage.isNull())
        return;
    painter->save();
    if (resized) {
        prepareGeometryChange();
        m_layoutSize = g.size();
        relayoutButtons();
        updatePageButtons();
    }
    if (m_showMarkLabels) {
        XYCurveScales scales(*this, *painter);
        for (XyChannel &c : m_channels) {
            // Scales are drawn straight from the limits, so these are read from their tags again
            // on each paint, without waiting for the timer.
            refreshLimits(c);
            scales.drawYScale(c.record.yMax, c.record.yMin, 5.0, 4, QColor(),
                              qMax(1, plotRect().bottom() - plotRect().top()));
        }
        for (XyChannel &c : m_channels) {
            refreshLimits(c);
            painter->drawLine(QLineF(g.x(), g.y() + g.height(), g.x() + g.width(), g.y() + g.height()));
            scales.drawXTicks(5.0, c.record.xMax, c.record.xMin);
        }
    }
    painter->restore();
    const QRect plot = plotRect();
    painter->drawPixmap(QRect(qRound(g.x()), qRound(g.y()), plot.width(), plot.height()), m_plotImage);
}

void XYCurve::renderPlot()
{
    // Nothing can be rendered before the first paint has stored a size.
    if (m_layoutSize.width() < 0 || m_layoutSize.height() < 0)
        return;
    m_plotImage = QPixmap(m_layoutSize.toSize().expandedTo(QSize(1, 1)));
    m_plotImage.fill(Qt::transparent);
    QPainter painter(&m_plotImage);
    painter.fillRect(QRectF(QPointF(0, 0), geometry().size()).toRect(), brush());
    painter.setPen(QPen(m_guidesColor, 1));
    painter.drawLines(m_guides);
    for (const XyChannel &c : qAsConst(m_channels))
        drawChannel(painter, c);
    painter.end();
    // By now m_needsRefresh is normally clear, so this repaint just copies the image and does not
    // start the timer again.
    updateIfVisible();
}

void XYCurve::drawChannel(QPainter &painter, const XyChannel &c) const
{
    const QVector<QPointF> &p = c.pixelPoints;
    painter.setPen(QPen(c.record.color, c.record.penWidth));
    switch (c.record.plotStyle) {
    case 0:
        painter.drawPoints(p.constData(), p.size());
        break;
    case 1:
        painter.drawPolyline(p.constData(), p.size());
        // The two log times are written 10 px to the right of the first and last point, and only
        // for a stopped curve that has both; with no points they are placed from the image's
        // corner.
        if (m_stopped && !m_positionTime.isEmpty() && !m_pageEndTime.isEmpty()) {
            const QPointF first = p.isEmpty() ? QPointF(0, 0) : p.first();
            const QPointF last = p.isEmpty() ? QPointF(0, 0) : p.last();
            painter.drawText(QPointF(std::trunc(first.x()) + 10, std::trunc(first.y())), m_positionTime);
            painter.drawText(QPointF(std::trunc(last.x()) + 10, std::trunc(last.y())), m_pageEndTime);
        }
        break;
    case 2:
    case 3: {
        // Fills one quadrilateral per pair of neighbouring points, down to the bottom edge for
        // style 2 and across to the left edge for style 3. A single point spans no area, and
        // without a pen no outlines show between the pieces.
        if (p.size() < 2)
            break;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QBrush(c.record.color, Qt::SolidPattern));
        const double h = geometry().height();
        for (int i = 1; i < p.size(); ++i) {
            const QPointF a = p.at(i - 1);
            const QPointF b = p.at(i);
            const QPointF polygon[4] = { c.record.plotStyle == 2 ? QPointF(a.x(), h) : QPointF(0, a.y()), a, b,
                                         c.record.plotStyle == 2 ? QPointF(b.x(), h) : QPointF(0, b.y()) };
            painter.drawPolygon(polygon, 4, Qt::OddEvenFill);
        }
        break;
    }
    default:
        break;
    }
}
