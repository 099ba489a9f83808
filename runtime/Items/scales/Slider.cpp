/*
 * Shows a value as a handle on a groove beside a labelled scale and lets an operator drag it.
 * Values become a position from 0 at the maximum to 100 at the minimum in updatePosition(), and
 * mouse points are turned back into values by applyPoint() and applyPosition(). With a tag, a drag
 * writes to the service and the handle follows when slot_tagIdChanged() receives the value;
 * without one, the slot is called directly. Painting and mouse handling both take their pixel ends
 * from computeLayout(), so the handle lies where the pointer put it. The scale is kept as a
 * pixmap, with the groove, handle and value text drawn over it on each paint.
 */
#include "Slider.h"

#include "HMIService.h"
#include "ItemSupport.h"
#include "PressGate.h"
#include "ScaleMath.h"
#include "UserModel.h"

#include <QFontMetrics>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <cmath>

namespace {

// Densest first, because divisionCount() takes the first choice that fits.
constexpr int kDivisionChoices[] = { 10, 5, 2, 1 };

// Six significant digits without trailing zeros: 12.5 gives "12.5" and 1234567 gives
// "1.23457e+06".
QString label(double value) { return QString::number(value, 'g', 6); }

} // namespace

Slider::Slider(QGraphicsItem *parent)
    : AbstractItem(parent)
{
    setBackgroundColor(QColor(192, 192, 192));
    setFillStyle(0);
    setAcceptedMouseButtons(Qt::LeftButton);
    setFlags(flags() | ItemIsSelectable | ItemIsFocusable);
    updatePosition(false);
}

// ---- properties ------------------------------------------------------------------------------

void Slider::redrawScale()
{
    // The pixmap holds the background, ticks and labels, so a change to any of these has to come
    // through here; a plain repaint would copy the old picture.
    m_scaleDirty = true;
    updateIfVisible();
}

void Slider::setInitialized(bool on)
{
    m_initialized = on;
    if (fillStyle() == 0)
        setBrush(QBrush(Qt::transparent, Qt::SolidPattern));
}

void Slider::setBarColor(const QColor &color)
{
    m_barColor = color;
    // m_barColor is what gets painted and is replaced by a limit colour while the tag is out of
    // limits; this copy is what slot_tagIdChanged() goes back to.
    m_normalBarColor = color;
    updateIfVisible();
}

void Slider::setRange(double minimum, double maximum)
{
    if (ScaleMath::fuzzyEqual(minimum, m_minValue)) {
        if (ScaleMath::fuzzyEqual(maximum, m_maxValue))
            return;
        // An empty or reversed range is widened by one at the opposite end: a maximum of -5 on
        // 0..100 gives -6..-5.
        if (ScaleMath::fuzzyEqual(minimum, maximum) || minimum > maximum)
            m_minValue = maximum - 1;
        m_maxValue = maximum;
    } else {
        if (ScaleMath::fuzzyEqual(minimum, maximum) || minimum > maximum)
            m_maxValue = minimum + 1;
        m_minValue = minimum;
    }
    // A new range puts the value in its middle, 50 for 0..100, until a tag value or setValue()
    // replaces it.
    m_value = (m_minValue + m_maxValue) * 0.5;
    updatePosition(false);
}

void Slider::setValue(double value)
{
    m_value = value;
    updatePosition(true);
    updateIfVisible();
}

void Slider::refreshBrush()
{
    // renderScale() fills the pixmap with this brush, so a new colour also needs the scale
    // redrawn.
    setBrush(QBrush(backgroundColor(), Qt::SolidPattern));
    redrawScale();
}

void Slider::readTagLimits()
{
    if (tagId() == -1)
        return;
    if (HMIService *service = HMIService::getHMIService())
        service->tagLimit(tagId(), &m_tagUpperLimit, &m_tagLowerLimit);
}

void Slider::updatePosition(bool forced)
{
    const double span = m_maxValue - m_minValue;
    // Counts down from the maximum: value 25 on 0..100 gives position 75. An empty span gives 0
    // instead of a division by zero.
    const int p = span == 0 ? 0 : int(100 - ((m_value - m_minValue) / span) * 100);
    // The tag's limits are known only with a tag; without one nothing holds the handle back.
    if (tagId() != -1) {
        readTagLimits();
        // A value outside the tag's limits leaves the handle where it was, unless the caller
        // forces the move, as setValue() and the tag slot do.
        if ((m_value < m_tagLowerLimit || m_value > m_tagUpperLimit) && !forced)
            return;
    }
    m_position = std::clamp(p, 0, 100);
    updateIfVisible();
}

// ---- tag values ------------------------------------------------------------------------------

void Slider::slot_tagIdChanged(const QVariant &value, int state, int tagId)
{
    if (ItemSupport::sceneIsHidden(this))
        return;
    bool limit = false;
    // States 1 and 4 select the upper limit colour, 2 and 5 the lower one. This runs before the
    // conversion below, so the colour follows the state even when the value is no number.
    if (state == 1 || state == 4) {
        m_barColor = m_upperLimitColor;
        limit = true;
    } else if (state == 2 || state == 5) {
        m_barColor = m_lowerLimitColor;
        limit = true;
    } else {
        m_barColor = m_normalBarColor;
    }
    // limitFlash() reports entering or leaving the limit condition; going straight from an upper
    // to a lower state does not emit it again.
    if (limit != m_inLimit) {
        m_inLimit = limit;
        emit limitFlash(limit);
    }
    double v = 0;
    // "#####" while the link is down: the handle stays where it was.
    if (!ScaleMath::toNumber(value, &v))
        return;
    // State 3 is what applyPosition() passes for a move without a tag; it emits change() itself,
    // so the signal is held back here to avoid sending it twice. The comparison uses the value
    // before clamping.
    if (state != 3 && !ScaleMath::fuzzyEqual(v, m_value))
        emit change();
    v = std::clamp(v, m_minValue, m_maxValue);
    if (tagId != -1)
        if (HMIService *service = HMIService::getHMIService())
            service->tagLimit(tagId, &m_tagUpperLimit, &m_tagLowerLimit);
    if (!ScaleMath::fuzzyEqual(v, m_value)) {
        m_value = v;
        updatePosition(true);
        updateIfVisible();
    }
}

void Slider::slot_minValueTagIdChanged(const QVariant &value, int, int)
{
    double v = 0;
    if (ItemSupport::sceneIsHidden(this) || !ScaleMath::toNumber(value, &v))
        return;
    // With no maximum tag, the new minimum is held one below the maximum: 150 on 0..100 becomes
    // 99. With one, v is passed on as received.
    if (v >= m_maxValue && m_maxValueTagId == -1)
        v = m_maxValue - 1;
    setMinValue(v);
}

void Slider::slot_maxValueTagIdChanged(const QVariant &value, int, int)
{
    double v = 0;
    if (ItemSupport::sceneIsHidden(this) || !ScaleMath::toNumber(value, &v))
        return;
    // The mirror case: without a minimum tag, -5 on 0..100 becomes 1.
    if (v <= m_minValue && m_minValueTagId == -1)
        v = m_minValue + 1;
    setMaxValue(v);
}

// ---- operator input --------------------------------------------------------------------------

void Slider::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // The offline gate is asked first, and the user's authority is checked only if the gate lets
    // the press through and an authorization is set.
    m_pressGranted = !PressGate::refusesOffline(this, tagId(), "Slider")
        && (authorizationId() == -1 || userModel()->checkAuthority(authorizationId(), true));
    if (!m_pressGranted) {
        // Accepting a refused press keeps it from going on to items underneath. Moves may still
        // arrive here afterwards, and m_pressGranted stops them from moving the handle.
        event->accept();
        return;
    }
    AbstractItem::mousePressEvent(event);
    setFocus(Qt::OtherFocusReason);
    applyPoint(event->pos());
}

void Slider::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    AbstractItem::mouseReleaseEvent(event);
    // Each press has to be granted anew.
    m_pressGranted = false;
}

void Slider::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    AbstractItem::mouseMoveEvent(event);
    if (m_pressGranted)
        applyPoint(event->pos());
}

void Slider::applyPoint(const QPointF &point)
{
    const Layout layout = computeLayout(font());
    // No room for a scale: no span to divide by.
    if (layout.pixelMax == layout.pixelMin)
        return;
    const QRect r = geometry().toRect();
    const bool horizontal = m_orientation == Qt::Horizontal;
    const float start = float(layout.pixelMin + (horizontal ? r.x() : r.y()));
    const float coordinate = float(horizontal ? point.x() : point.y());
    // The same formula serves both orientations, because the pixel span is negative when vertical.
    // With pixelMin 190, pixelMax 10 and a point 55 below the item's top, (55 - 190) / -180 is
    // 0.75, which gives position 25.
    const float p = 100.0f - ((coordinate - start) / float(layout.pixelMax - layout.pixelMin)) * 100.0f;
    // Points beyond the ends of the scale stop at the ends. Whole positions mean a drag moves the
    // value in steps of a hundredth of the range.
    applyPosition(std::clamp(int(p), 0, 100));
}

void Slider::applyPosition(int position)
{
    // The inverse of updatePosition(): position 25 on 0..100 gives 75.
    const double next = m_maxValue - ((m_maxValue - m_minValue) / 100) * position;
    if (ScaleMath::fuzzyEqual(next, m_value))
        return;
    // Without a tag nothing would send the value back, so the slot is called here to store it and
    // move the handle.
    if (tagId() == -1) {
        slot_tagIdChanged(next, 3, 0);
        emit change();
        return;
    }
    // m_value is left alone here; the handle moves when the tag's new value reaches
    // slot_tagIdChanged().
    if (HMIService *service = HMIService::getHMIService())
        service->setTagValue(tagId(), QVariant(next), 0, 0, true, true, 0, false);
    emit change();
}

// ---- layout ----------------------------------------------------------------------------------

Slider::Layout Slider::computeLayout(const QFont &font) const
{
    // Measuring eleven labels through the font's shaping on every paint cost
    // more than the paint itself.
    const LayoutKey key { font, m_minValue, m_maxValue, geometrySize(), int(m_orientation), m_currentValueShow };
    if (!m_layoutKnown || !(key == m_layoutKey)) {
        m_layout = measureLayout(font);
        m_layoutKey = key;
        m_layoutKnown = true;
    }
    return m_layout;
}

Slider::Layout Slider::measureLayout(const QFont &font) const
{
    const QFontMetrics metrics(font);
    Layout layout;
    double v = m_minValue;
    // Labels at every tenth of the range are measured, both ends included, and the widest sets the
    // label column.
    for (int i = 0; i < 11; ++i) {
        layout.labelWidth = std::max(layout.labelWidth, metrics.horizontalAdvance(QString::number(v, 'f', 1)));
        v += (m_maxValue - m_minValue) / 10;
    }
    layout.lineSpacing = metrics.lineSpacing();
    const int width = geometrySize().width();
    const int height = geometrySize().height();
    if (m_orientation == Qt::Vertical) {
        // Pixels grow downwards, so the minimum has the larger coordinate. Half a line stays free
        // at each end for the labels centred on the end ticks. With height 200 and line spacing 16
        // the scale runs from 192 to 8, or from 166 to 8 when the value is shown beneath it.
        layout.pixelMin = m_currentValueShow ? height - 10 - layout.lineSpacing - layout.lineSpacing / 2
                                             : height - layout.lineSpacing / 2;
        layout.pixelMax = layout.lineSpacing / 2;
    } else {
        // Leaves room at the left for the value text, then half of the first label, which is
        // centred on the first tick.
        layout.pixelMin = (m_currentValueShow ? layout.labelWidth + 10 : 0)
            + metrics.horizontalAdvance(label(m_minValue)) / 2;
        layout.pixelMax = width - metrics.horizontalAdvance(label(m_maxValue)) / 2;
        if (layout.pixelMin > width - layout.labelWidth) {
            // Equal ends mark a scale without room: applyPoint() ignores the mouse,
            // divisionCount() gives 0 and the bar is not drawn.
            layout.pixelMin = -1;
            layout.pixelMax = -1;
        }
    }
    return layout;
}

int Slider::pixelMin() const { return computeLayout(font()).pixelMin; }
int Slider::pixelMax() const { return computeLayout(font()).pixelMax; }

int Slider::divisionCount() const
{
    const Layout layout = computeLayout(font());
    if (layout.pixelMin < 0)
        return 0;
    const QFontMetrics metrics(font());
    const bool vertical = m_orientation == Qt::Vertical;
    const int span = vertical ? layout.pixelMin - layout.pixelMax : layout.pixelMax - layout.pixelMin;
    for (int n : kDivisionChoices) {
        bool fits = true;
        for (int i = 0; i < n && fits; ++i) {
            const int size = vertical ? metrics.height()
                                      : metrics.horizontalAdvance(label(m_minValue + (m_maxValue - m_minValue) / n * i));
            // Each label has to fit into one division. For a vertical span of 184 and a font
            // height of 20, ten divisions give 18.4 and fail, five give 36.8 and are taken.
            fits = float(span) / n >= float(size);
        }
        if (fits)
            return n;
    }
    return 0;
}

// ---- painting --------------------------------------------------------------------------------

void Slider::renderScale()
{
    ++m_scaleRenders;
    m_scale = QPixmap(geometrySize());
    m_scale.fill(Qt::transparent);
    m_scaleDirty = true;
    QPainter painter(&m_scale);
    painter.setFont(font());
    painter.setPen(pen());
    // The background is part of the pixmap and goes in first, beneath ticks and labels.
    painter.fillRect(m_scale.rect(), brush());
    const Layout layout = computeLayout(font());
    const int n = divisionCount();
    // Without ticks or room for a single division, the pixmap holds the background alone.
    if (n > 0 && m_tickPosition != NoTicks) {
        if (m_orientation == Qt::Vertical)
            drawVerticalScale(&painter, layout, n);
        else
            drawHorizontalScale(&painter, layout, n);
    }
    m_scaleDirty = false;
}

void Slider::drawVerticalScale(QPainter *painter, const Layout &layout, int n)
{
    const double step = double(layout.pixelMin - layout.pixelMax) / n;
    const double valueStep = (m_maxValue - m_minValue) / n;
    const int W = layout.labelWidth;
    // Left edge of the right-hand label column; the left-hand column is as wide and starts at 0.
    const int X = m_scale.width() - W;
    const int L = layout.lineSpacing;
    const bool right = m_tickPosition == TicksRight || m_tickPosition == TicksBothSides;
    const bool left = m_tickPosition == TicksLeft || m_tickPosition == TicksBothSides;
    for (int i = 0; i <= n; ++i) {
        // Subtracting moves upwards from the minimum at the bottom. Each position is computed from
        // i, so rounding does not add up along the scale.
        const int y = int(layout.pixelMin - step * i);
        const QString text = label(m_minValue + valueStep * i);
        if (right) {
            painter->drawLine(X - 10, y, X - 2, y);
            painter->drawText(QRect(X, y - L / 2, W, L), Qt::AlignLeft | Qt::AlignVCenter, text);
        }
        if (left) {
            painter->drawLine(W + 2, y, W + 10, y);
            painter->drawText(QRect(0, y - L / 2, W, L), Qt::AlignRight | Qt::AlignVCenter, text);
        }
        // Four short ticks split each division into five. The last long tick, i == n, has none
        // after it, as they would pass the end of the scale.
        for (int k = 1; k < 5 && i < n; ++k) {
            const int my = int(layout.pixelMin - step * i - step * k / 5);
            if (right)
                painter->drawLine(X - 10, my, X - 6, my);
            if (left)
                painter->drawLine(W + 6, my, W + 10, my);
        }
    }
    // The line joining the ticks is drawn at their inner ends, next to the bar.
    if (right)
        painter->drawLine(X - 10, layout.pixelMin, X - 10, layout.pixelMax);
    if (left)
        painter->drawLine(W + 10, layout.pixelMin, W + 10, layout.pixelMax);
}

void Slider::drawHorizontalScale(QPainter *painter, const Layout &layout, int n)
{
    const double step = double(layout.pixelMax - layout.pixelMin) / n;
    const double valueStep = (m_maxValue - m_minValue) / n;
    const int L = layout.lineSpacing;
    // Top of the lower label row, leaving two pixels free beneath it.
    const int B = m_scale.height() - L - 2;
    const bool below = m_tickPosition == TicksBelow || m_tickPosition == TicksBothSides;
    const bool above = m_tickPosition == TicksAbove || m_tickPosition == TicksBothSides;
    const QFontMetrics metrics(painter->font());
    for (int i = 0; i <= n; ++i) {
        const int x = int(layout.pixelMin + step * i);
        const QString text = label(m_minValue + valueStep * i);
        const int tw = metrics.horizontalAdvance(text);
        if (below) {
            painter->drawLine(x, B - 10, x, B - 2);
            // The label is centred on its tick, so it reaches half its width past it;
            // measureLayout() keeps that room at both ends.
            painter->drawText(QRect(x - tw / 2, B, tw, L), Qt::AlignCenter, text);
        }
        if (above) {
            painter->drawLine(x, L + 2, x, L + 10);
            painter->drawText(QRect(x - tw / 2, 0, tw, L), Qt::AlignCenter, text);
        }
        for (int k = 1; k < 5 && i < n; ++k) {
            const int mx = int(layout.pixelMin + step * i + step * k / 5);
            if (below)
                painter->drawLine(mx, B - 6, mx, B - 10);
            if (above)
                painter->drawLine(mx, L + 10, mx, L + 6);
        }
    }
    if (below)
        painter->drawLine(layout.pixelMin, B - 10, layout.pixelMax, B - 10);
    if (above)
        painter->drawLine(layout.pixelMin, L + 10, layout.pixelMax, L + 10);
}

void Slider::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    if (option)
        painter->setClipRect(option->exposedRect);
    // An empty size would give a null pixmap, on which renderScale() could not paint.
    if (geometrySize().isEmpty())
        return;
    if (m_scale.size() != geometrySize() || m_scaleDirty)
        renderScale();
    // Goes first: the pixmap carries the background and would cover the text and bar.
    painter->drawPixmap(geometry().toRect(), m_scale);
    painter->save();
    painter->setPen(pen());
    painter->setFont(font());
    const Layout layout = computeLayout(font());
    if (m_currentValueShow)
        drawValueText(painter, layout);
    if (m_orientation == Qt::Vertical)
        drawVerticalBar(painter, layout);
    else
        drawHorizontalBar(painter, layout);
    painter->restore();
}

void Slider::drawValueText(QPainter *painter, const Layout &layout)
{
    const QRect r = geometry().toRect();
    QRect band;
    // The same strip measureLayout() keeps free below the scale when the value is shown.
    if (m_orientation == Qt::Vertical)
        band = QRect(QPoint(r.left(), r.bottom() - layout.lineSpacing - 10), QPoint(r.right(), r.bottom() - 1));
    else
        band = QRect(QPoint(r.left(), r.top()), QPoint(r.left() + layout.pixelMin - 1, r.bottom()));
    // A strip that does not lie within the item, as when there was no room for a scale, gives way
    // to the whole item.
    if (!r.contains(band))
        band = r;
    painter->drawText(band, Qt::AlignCenter, valueText());
}

void Slider::drawVerticalBar(QPainter *painter, const Layout &layout)
{
    if (layout.pixelMin < 1)
        return;
    const QRect r = geometry().toRect();
    const int w = geometrySize().width();
    // Label column plus a gap of five pixels, kept clear on the sides that have ticks. With width
    // 100 and labels 35 wide, ticks on the left leave a bar from 40 to 95, and ticks on both sides
    // leave one from 40 to 60.
    const int W5 = layout.labelWidth + 5;
    double offset = w * 0.05;
    int bw = int(w * 0.9);
    switch (m_tickPosition) {
    case TicksLeft: offset = W5; bw = int(w * 0.95 - W5); break;
    case TicksRight: bw = int(w * 0.95 - W5); break;
    case TicksBothSides: offset = W5; bw = w - 2 * W5; break;
    case NoTicks: break;
    }
    if (bw < 10)
        return;
    const double span = layout.pixelMin - layout.pixelMax;
    // Position 0 lies at pixelMax, the top, and 100 at pixelMin, the bottom. The layout counts
    // from the item's edge, so r.y() is added.
    const double handleY = layout.pixelMax + (m_position / 100) * span + r.y();
    // The groove takes the middle tenth of the bar's width, with 45 percent on either side.
    const double grooveX = offset + r.x() + bw * 0.45;
    const double radius = bw * 0.05;
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_barBackColor);
    painter->drawRoundedRect(QRectF(grooveX, layout.pixelMax + r.y() - 2, bw * 0.1, span + 4), radius, radius);
    painter->setBrush(m_barColor);
    // The coloured part runs from the handle down to the minimum and ends two pixels past it,
    // level with the groove behind.
    painter->drawRoundedRect(QRectF(grooveX, handleY - 2, bw * 0.1, r.y() + layout.pixelMin - handleY + 4), radius,
                             radius);
    painter->setPen(QPen(m_sliderPenColor, 2));
    painter->setBrush(m_sliderColor);
    // Drawn last so that it covers the groove; ten pixels thick and centred on the position.
    painter->drawRoundedRect(QRectF(offset + r.x(), handleY - 5, bw, 10), 5, 5);
}

void Slider::drawHorizontalBar(QPainter *painter, const Layout &layout)
{
    if (layout.pixelMin < 1)
        return;
    const QRect r = geometry().toRect();
    const int h = geometrySize().height();
    // Label row plus a gap, kept clear where there are ticks. With height 60 and line spacing 16,
    // ticks above leave a bar from 21 to 57.
    const int T5 = layout.lineSpacing + 5;
    double offset = h * 0.05;
    int bh = int(h * 0.9);
    switch (m_tickPosition) {
    case TicksAbove: offset = T5; bh = int(h * 0.95 - T5); break;
    case TicksBelow: bh = int(h * 0.95 - T5); break;
    case TicksBothSides: offset = T5; bh = h - 2 * T5; break;
    case NoTicks: break;
    }
    const double span = layout.pixelMax - layout.pixelMin;
    // Measured back from the right end, since position 0 is the maximum and lies at pixelMax.
    const double handleX = layout.pixelMax - (m_position / 100) * span + r.x();
    const double grooveY = offset + r.y() + bh * 0.45;
    const double radius = bh * 0.05;
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_barBackColor);
    painter->drawRoundedRect(QRectF(layout.pixelMin - 2 + r.x(), grooveY, span + 4, bh * 0.1), radius, radius);
    painter->setBrush(m_barColor);
    // The coloured part starts at the minimum on the left and ends two pixels past the handle's
    // centre, where the handle covers its end.
    painter->drawRoundedRect(QRectF(layout.pixelMin - 2 + r.x(), grooveY, handleX - layout.pixelMin - r.x() + 4,
                                    bh * 0.1),
                             radius, radius);
    painter->setPen(QPen(m_sliderPenColor, 2));
    painter->setBrush(m_sliderColor);
    painter->drawRoundedRect(QRectF(handleX - 5, offset + r.y(), 10, bh), 5, 5);
}
