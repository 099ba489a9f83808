/*
 * Draws a bar filled in proportion to a tag value, with an optional scale on one side, limit lines
 * and markers, and arrows for values outside the range. Changes to range or divisions run
 * rebuildTicks() first and updateLayout() second, because the layout reserves room for the label
 * width the ticks produce. A new tag value leaves both alone and repaints just the bar's
 * rectangle. valueToPixel() is the one mapping behind ticks, labels, fill and limits, so they stay
 * aligned. Labels and value text are cached and laid out again when their content, font or
 * position changes.
 */
#include "Bar.h"

#include "HMIService.h"
#include "ItemSupport.h"
#include "ScaleMath.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <cmath>

namespace {

// Tick lengths in pixels, measured from the scale origin. Labels start 12 pixels out, which leaves
// 4 beyond a major tick.
constexpr int kMajorLength = 8;
constexpr int kMinorLength = 4;
// Matches the depth of the triangle in drawLimit(), which is 8 pixels from tip to base.
constexpr int kMarkerSpace = 8;
constexpr int kMaxMajorCount = 10000;
constexpr int kMaxCopies = 1000;
// Upper bound for all minor ticks together; boundedCopies() shares it out among the major ones.
constexpr qint64 kMaxTicks = 10000;

const QColor kBorderColour(130, 130, 130, 200);
const QColor kMaxArrowColour(255, 255, 0);
const QColor kMinArrowColour(102, 102, 51);

QSize labelSize(const QFontMetrics &metrics, const QString &text)
{
    return QSize(metrics.horizontalAdvance(text), metrics.height());
}

} // namespace

Bar::Bar(QGraphicsItem *parent)
    : AbstractItem(parent)
{
    setFillStyle(0);
    // Without buttons or focus, mouse presses go on to the items beneath.
    setAcceptedMouseButtons(Qt::NoButton);
    setFlag(ItemIsFocusable, false);
    // A value change repaints the bar alone: the exposed rectangle lets the
    // paint leave the scale out.
    setFlag(ItemUsesExtendedStyleOption, true);
    rebuildTicks();
}

// ---- properties ------------------------------------------------------------------------------

void Bar::setIsHorizonal(bool on)
{
    // The pixel range depends on the direction. Without a scale nothing else fixes that direction,
    // so the layout follows at once.
    m_horizontal = on;
    m_labelsValid = false;
    if (m_scalePosition == NoScale)
        updateLayout();
}

void Bar::setScalePosition(ScalePos position)
{
    // A scale on a given side decides the direction of the bar; NoScale leaves the direction as it
    // was.
    if (position == TopScale || position == BottomScale)
        m_horizontal = true;
    else if (position == LeftScale || position == RightScale)
        m_horizontal = false;
    m_scalePosition = position;
    rebuildAndRelayout();
}

void Bar::setInitialized(bool on)
{
    m_initialized = on;
    // This is the background slot_tagIdChanged() restores when the bar's colour changes, so the
    // background colour has to be set before this call.
    m_savedBgColor = m_barBgColor;
}

void Bar::setNormalColor(const QColor &color)
{
    m_normalColor = color;
    // Replaces the colour shown as well, even a limit colour, until the next tag value chooses
    // again.
    m_barColor = color;
    updateIfVisible();
}

void Bar::setBarBgColor(const QColor &color)
{
    m_barBgColor = color;
    updateIfVisible();
}

void Bar::setMinValue(double value)
{
    if (ScaleMath::fuzzyEqual(value, m_minValue))
        return;
    // Keeps the minimum below the maximum: a minimum of 100 with a maximum of 100 moves the
    // maximum to 101.
    if (value > m_maxValue || ScaleMath::fuzzyEqual(value, m_maxValue))
        m_maxValue = value + 1;
    m_minValue = value;
    rebuildAndRelayout();
}

void Bar::setMaxValue(double value)
{
    if (ScaleMath::fuzzyEqual(value, m_maxValue))
        return;
    // The mirror case: a maximum of 0 with a minimum of 0 moves the minimum to -1.
    if (m_minValue > value || ScaleMath::fuzzyEqual(value, m_minValue))
        m_minValue = value - 1;
    m_maxValue = value;
    rebuildAndRelayout();
}

void Bar::setCopies(int copies)
{
    m_copies = copies;
    rebuildAndRelayout();
}

void Bar::setMajorScaleCount(int count)
{
    m_majorScaleCount = count;
    rebuildAndRelayout();
}

void Bar::setDecimaldigits(int digits)
{
    m_decimals = digits;
    rebuildAndRelayout();
}

void Bar::setLimits(int kind, double upper, double lower)
{
    // Kind 1 draws the upper limit, 2 the lower and 3 both. Nothing is repainted here; the tag
    // slot does that after storing its value.
    m_limitKind = kind;
    m_upperLimit = upper;
    m_lowerLimit = lower;
}

void Bar::setGeometry(const QRectF &rect)
{
    // The base class goes first, because the layout reads the rectangle back through geometry().
    AbstractItem::setGeometry(rect);
    relayout();
}

QVariant Bar::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // Reached on showing as well as hiding. The ticks come before the layout here too, since the
    // layout uses the label extent they produce.
    if (change == ItemVisibleHasChanged && scene()) {
        rebuildTicks();
        updateLayout();
    }
    return AbstractItem::itemChange(change, value);
}

// ---- tag values ------------------------------------------------------------------------------

void Bar::slot_tagIdChanged(const QVariant &value, int state, int tagId)
{
    // While the scene is hidden the whole update is dropped, including the colour and the limit
    // signal.
    if (ItemSupport::sceneIsHidden(this))
        return;
    QColor colour = m_normalColor;
    bool violation = false;
    // States 1 and 4 select the upper limit colour, 2 and 5 the lower one, and any other state the
    // normal colour.
    if (state == 1 || state == 4) {
        colour = m_upperLimitColor;
        violation = true;
    } else if (state == 2 || state == 5) {
        colour = m_lowerLimitColor;
        violation = true;
    }
    if (m_barColor != colour) {
        m_barColor = colour;
        // Ends a colour swap of the blinking; a background never saved stays.
        if (m_savedBgColor.isValid())
            m_barBgColor = m_savedBgColor;
    }
    // Signals only entering and leaving the limit state. Going straight from an upper to a lower
    // violation changes the colour but emits nothing.
    if (violation != m_inLimitState) {
        m_inLimitState = violation;
        emit limitFlash(violation);
    }
    if (tagId != -1) {
        if (HMIService *service = HMIService::getHMIService()) {
            // Starts from the current limits, so a bound the service does not fill in keeps its
            // last value.
            double upper = m_upperLimit;
            double lower = m_lowerLimit;
            const int kind = service->tagLimit(tagId, &upper, &lower);
            setLimits(kind, upper, lower);
        }
    }
    // "#####" while the link is down: the last value stays on the bar.
    ScaleMath::toNumber(value, &m_barValue);
    // The rectangle covers the bar and one pixel around it, which lets paint() skip the scale.
    updateIfVisible(m_barRect.adjusted(-1, -1, 1, 1));
}

void Bar::slot_minValueTagIdChanged(const QVariant &value, int, int)
{
    double v = 0;
    if (ItemSupport::sceneIsHidden(this) || !ScaleMath::toNumber(value, &v))
        return;
    HMIService *service = HMIService::getHMIService();
    // When the maximum has a tag of its own, its current value is taken over first if it lies
    // above the new minimum. Going from 0..100 to 150..200, the maximum becomes 200 before 150 is
    // set. A fixed maximum of 100 instead holds a minimum of 150 down to 99.
    if (v < m_maxValue || m_maxValueTagId != -1) {
        double bound = 0;
        if (m_maxValueTagId != -1 && service && ScaleMath::toNumber(service->tagValue(m_maxValueTagId), &bound)
            && bound > v)
            m_maxValue = bound;
    } else {
        v = m_maxValue - 1;
    }
    setMinValue(v);
}

void Bar::slot_maxValueTagIdChanged(const QVariant &value, int, int)
{
    double v = 0;
    if (ItemSupport::sceneIsHidden(this) || !ScaleMath::toNumber(value, &v))
        return;
    HMIService *service = HMIService::getHMIService();
    // Same rule for the other end: a minimum following its own tag is fetched first, while a fixed
    // minimum of 0 turns a maximum of -5 into 1.
    if (m_minValue < v || m_minValueTagId != -1) {
        double bound = 0;
        if (m_minValueTagId != -1 && service && ScaleMath::toNumber(service->tagValue(m_minValueTagId), &bound)
            && bound < v)
            m_minValue = bound;
    } else {
        v = m_minValue + 1;
    }
    setMaxValue(v);
}

// ---- ticks and layout ------------------------------------------------------------------------

void Bar::rebuildTicks()
{
    ++m_tickRebuilds;
    m_labelsValid = false;
    m_majorTicks.clear();
    m_minorTicks.clear();
    m_tickStep = 0;
    const QFontMetrics metrics(font());
    const auto number = [this](double v) { return QString::number(v, 'f', m_decimals); };
    // Labels beside a vertical bar need room for their width, those along a horizontal one for
    // their height. The maximum's width serves when there are no divisions.
    m_labelExtent = m_horizontal ? metrics.height() : metrics.horizontalAdvance(number(m_maxValue));
    // No divisions: the frame alone, nothing divided by zero.
    if (m_majorScaleCount <= 0)
        return;
    const int count = std::min(m_majorScaleCount, kMaxMajorCount);
    // Uses the uncapped count, so the ticks that are kept stay on their true values. A range of 0
    // to 100 with 5 divisions gives a step of 20.
    const double step = (m_maxValue - m_minValue) / m_majorScaleCount;
    m_tickStep = step;
    m_majorTicks.reserve(count + 1);
    for (int i = 0; i < count; ++i)
        m_majorTicks.append(m_minValue + i * step);
    // The last tick is the maximum itself and not a sum of steps, so rounding cannot shift the end
    // of the scale.
    m_majorTicks.append(m_maxValue);
    if (!m_horizontal) {
        // The maximum need not have the longest label: -1000 is wider than 100.
        int widest = 0;
        for (double t : qAsConst(m_majorTicks))
            widest = std::max(widest, metrics.horizontalAdvance(number(t)));
        m_labelExtent = widest;
    }
    const int copies = boundedCopies();
    if (copies > 0 && std::fabs(step / copies) > 1e-12) {
        // A step of 20 with 4 copies gives 5, so each major tick is followed by minor ones at +0,
        // +5, +10 and +15. Those after the last major tick lie beyond the maximum, and inRange()
        // drops them when drawing.
        const double minor = step / copies;
        m_minorTicks.reserve(m_majorTicks.size() * copies);
        for (double t : qAsConst(m_majorTicks))
            for (int j = 0; j < copies; ++j)
                m_minorTicks.append(t + j * minor);
    }
    // Rounding can leave a tiny remainder where 0 is meant, which could print with a minus sign.
    // With a step of 20, anything closer to zero than 0.00002 becomes 0.
    const double nearZero = std::fabs(step) * 0.000001;
    for (QVector<double> *ticks : { &m_majorTicks, &m_minorTicks })
        for (double &t : *ticks)
            if (std::fabs(t) < nearZero)
                t = 0;
}

// The minor ticks kept per major one: a count from a damaged file or a
// script (2^30) would fill memory and stall the GUI thread, so at most
// kMaxCopies each and kMaxTicks in all.
int Bar::boundedCopies() const
{
    // Needs the major ticks already filled in, because the total is divided by their number.
    if (m_copies <= 0 || m_majorTicks.isEmpty())
        return 0;
    const qint64 copies = std::min(m_copies, kMaxCopies);
    // With 6 major ticks the share would be 1666, so the limit of 1000 applies; with 101 it is 99.
    // More than 10000 major ticks leave no minor ones.
    return int(std::min(copies, kMaxTicks / m_majorTicks.size()));
}

void Bar::relayout()
{
    updateLayout();
    updateIfVisible();
}

void Bar::rebuildAndRelayout()
{
    // In this order, as the layout reads m_labelExtent.
    rebuildTicks();
    relayout();
}

void Bar::updateLayout()
{
    const QRect g = geometry().toRect();
    const int x1 = g.left();
    const int y1 = g.top();
    // Right and bottom are the last pixels inside the rectangle, hence the minus one.
    const int x2 = x1 + g.width() - 1;
    const int y2 = y1 + g.height() - 1;
    // Half a line of text is kept free at both ends of a scaled bar, so that labels centred on the
    // first and last tick have room.
    const int th = qRound(QFontMetrics(font()).height() / 2.0);
    // Room for the scale across the bar: 20 pixels for ticks and gaps, plus the label extent if
    // labels are shown.
    const int S = m_scalePosition == NoScale ? 0 : 20 + (m_showMarkLabels ? m_labelExtent : 0);
    const int B = m_borderWidth;
    const int M = m_limitMarkers ? kMarkerSpace : 0;
    // Label positions are worked out from the scale origin, which may change below.
    m_labelsValid = false;

    int left = x1 + B, top = y1 + B, right = x2 - B, bottom = y2 - B;
    switch (m_scalePosition) {
    case RightScale: {
        // Example with width 100, label extent 30, border 2 and no markers: S is 50 and T is 46.
        // The bar then covers columns 2 to 47 and the scale starts at column 51.
        const int T = g.width() - S - 2 * B;
        left = x1 + B + M;
        top = y1 + th + B;
        right = x1 + B + T - 1;
        bottom = y2 - th - B;
        m_scaleOrigin = QPoint(right + 1 + B + 1, top);
        break;
    }
    case LeftScale: {
        const int T = g.width() - S - 2 * B;
        // Measured from the right edge: with the same numbers the bar covers columns 50 to 95 and
        // the scale origin lies at column 47.
        left = x2 + 1 - 2 * B - T;
        top = y1 + th + B;
        right = x2 - 2 * B - M;
        bottom = y2 - th - B;
        m_scaleOrigin = QPoint(left - 1 - B, top);
        break;
    }
    case TopScale: {
        // The two horizontal cases do across the height what the vertical ones do across the
        // width.
        const int T = g.height() - S - 2 * B;
        left = x1 + th + B;
        top = y2 + 1 - T - 2 * B;
        right = x2 - th - B;
        bottom = y2 - 2 * B - M;
        m_scaleOrigin = QPoint(left, top - B - 1);
        break;
    }
    case BottomScale: {
        const int T = g.height() - S - 2 * B;
        left = x1 + th + B;
        top = y1 + B + M;
        right = x2 - th - B;
        bottom = y1 + B + T - 1;
        m_scaleOrigin = QPoint(left, bottom + 1 + B + 1);
        break;
    }
    case NoScale:
        break;
    }
    // An item too small for its scale and borders gives an invalid rectangle here, and paint()
    // then leaves the bar out.
    m_barRect = QRect(QPoint(left, top), QPoint(right, bottom));
    if (m_horizontal) {
        m_pixelStart = left;
        m_pixelEnd = right;
        m_scaleLength = right - left + 1;
    } else {
        // Screen rows grow downwards, so a vertical bar starts at the bottom row and its pixels
        // per unit come out negative.
        m_pixelStart = bottom;
        m_pixelEnd = top;
        m_scaleLength = bottom - top + 1;
    }
}

double Bar::valueToPixel(double value) const
{
    const double span = m_maxValue - m_minValue;
    // An empty range would divide by zero, so each value then maps to the start.
    if (span == 0)
        return m_pixelStart;
    // Rows 199 up to 0 for the range 0 to 100 give -1.99 per unit, so the value 50 lands on 99.5
    // and rounds to row 100. Values outside the range are not clamped here.
    const double k = (m_pixelEnd - m_pixelStart) / span;
    const double p = m_inverted ? m_pixelEnd - (value - m_minValue) * k : m_pixelStart + (value - m_minValue) * k;
    return std::round(p);
}

bool Bar::inRange(double value) const
{
    // The slack is a billionth of a step, so a tick that rounding pushed just past an end is still
    // drawn.
    const double slack = std::fabs(m_tickStep) * 1e-9;
    return value >= m_minValue - slack && value <= m_maxValue + slack;
}

// ---- painting --------------------------------------------------------------------------------

void Bar::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    painter->save();
    if (option)
        painter->setClipRect(option->exposedRect);
    const QRect r = geometry().toRect();
    painter->setPen(Qt::NoPen);
    painter->setBrush(brush());
    painter->drawRect(r);
    painter->setFont(font());
    if (r.isValid()) {
        // A bar that fills the whole item leaves no room for a scale.
        if (!m_barRect.contains(r)) {
            painter->setClipRect(r, Qt::IntersectClip);
            // After a mere value change the exposed rectangle normally lies outside the scale,
            // which saves drawing the ticks and labels.
            if (m_scalePosition != NoScale && hasTicks() && (!option || option->exposedRect.intersects(scaleArea())))
                drawScale(painter);
        }
        if (m_barRect.isValid())
            drawBar(painter);
    }
    painter->restore();
}

QRect Bar::scaleArea() const
{
    const QRect g = geometry().toRect();
    // Ticks and the scale line end at the origin, give or take the pen.
    const int reach = pen().width() + 2;
    const QPoint o = m_scaleOrigin;
    // Spans from the item's outer edge to just past the origin. It must cover all that drawScale()
    // draws: the background is repainted first, so a scale wrongly left out would vanish in the
    // exposed part.
    switch (m_scalePosition) {
    case LeftScale: return QRect(g.topLeft(), QPoint(o.x() + reach, g.bottom()));
    case RightScale: return QRect(QPoint(o.x() - reach, g.top()), g.bottomRight());
    case TopScale: return QRect(g.topLeft(), QPoint(g.right(), o.y() + reach));
    case BottomScale: return QRect(QPoint(g.left(), o.y() - reach), g.bottomRight());
    case NoScale: break;
    }
    return QRect();
}

void Bar::drawScale(QPainter *painter)
{
    painter->setPen(pen());
    if (m_showMarkLabels) {
        // The labels are laid out again after a tick or layout change, and when the painter's font
        // differs from the one they were made for.
        if (!m_labelsValid || m_labelFont != painter->font())
            layOutLabels(painter);
        for (const ScaleLabel &label : qAsConst(m_labels))
            painter->drawStaticText(label.at, label.text);
    }
    for (double t : qAsConst(m_minorTicks))
        if (inRange(t))
            drawTick(t, painter, kMinorLength);
    for (double t : qAsConst(m_majorTicks))
        if (inRange(t))
            drawTick(t, painter, kMajorLength);
    drawScaleLine(painter);
}

void Bar::drawTick(double value, QPainter *painter, int length)
{
    const int p = int(valueToPixel(value));
    // Ticks start at half the pen width. The cap keeps that start within the tick: a pen of 20 on
    // a minor tick of 4 starts at 2, not at 10.
    const int h = std::min(pen().width(), length) / 2;
    const QPoint o = m_scaleOrigin;
    switch (m_scalePosition) {
    case LeftScale: painter->drawLine(o.x() - h, p, o.x() - length, p); break;
    case RightScale: painter->drawLine(o.x() + h, p, o.x() + length, p); break;
    case TopScale: painter->drawLine(p, o.y() - h, p, o.y() - length); break;
    case BottomScale: painter->drawLine(p, o.y() + h, p, o.y() + length); break;
    case NoScale: break;
    }
}

void Bar::drawScaleLine(QPainter *painter)
{
    // Shifting the line outwards by half the pen keeps a wide pen from growing into the bar.
    const int h = pen().width() / 2;
    const QPoint o = m_scaleOrigin;
    const int end = m_scaleLength - 1;
    switch (m_scalePosition) {
    case LeftScale: painter->drawLine(o.x() - h, o.y(), o.x() - h, o.y() + end); break;
    case RightScale: painter->drawLine(o.x() + h, o.y(), o.x() + h, o.y() + end); break;
    case TopScale: painter->drawLine(o.x(), o.y() - h, o.x() + end, o.y() - h); break;
    case BottomScale: painter->drawLine(o.x(), o.y() + h, o.x() + end, o.y() + h); break;
    case NoScale: break;
    }
}

QRect Bar::labelRect(double value, const QFontMetrics &metrics, const QString &text) const
{
    const int p = int(valueToPixel(value));
    const QPoint o = m_scaleOrigin;
    const QSize size = labelSize(metrics, text);
    const int w = size.width();
    // Rounded up to an even height so that halving it centres the text exactly: 15 becomes 16, and
    // the label starts 8 above its tick.
    const int h = size.height() + (size.height() % 2);
    QPoint at;
    switch (m_scalePosition) {
    case LeftScale: at = QPoint(o.x() - 12 - w, p - h / 2); break;
    case RightScale: at = QPoint(o.x() + 12 - (w % 2), p - h / 2); break;
    case TopScale: at = QPoint(p - w / 2, o.y() - 12 - h); break;
    case BottomScale: at = QPoint(p - w / 2, o.y() + 12 - (h % 2)); break;
    case NoScale: return QRect();
    }
    if (m_horizontal) {
        const QRect g = geometry().toRect();
        // A label hanging over the item's edge is pushed back inside with 4 pixels to spare:
        // starting at -3 with the edge at 0, it moves to 4.
        if (at.x() < g.left())
            at.rx() += g.left() - at.x() + 4;
        else if (at.x() + w - 1 > g.right())
            at.rx() -= at.x() + w - 1 - g.right() + 4;
    }
    return QRect(at, QSize(w, h));
}

void Bar::layOutLabels(QPainter *painter)
{
    ++m_labelLayouts;
    m_labels.clear();
    m_labelFont = painter->font();
    const QFontMetrics metrics = painter->fontMetrics();
    for (double t : qAsConst(m_majorTicks)) {
        if (!inRange(t))
            continue;
        const QString text = QString::number(t, 'f', m_decimals);
        const QRect rect = labelRect(t, metrics, text);
        if (text.isEmpty() || rect.isNull())
            continue;
        ScaleLabel label { rect.topLeft(), QStaticText(text) };
        // Set before prepare(), so the layout is made for plain text and the text is not examined
        // for markup.
        label.text.setTextFormat(Qt::PlainText);
        // Prepared for the current transform, so that later paints with the same transform can
        // reuse the layout.
        label.text.prepare(painter->transform(), m_labelFont);
        m_labels.append(label);
    }
    m_labelsValid = true;
}

void Bar::drawLabel(double value, QPainter *painter, int decimals)
{
    const QString text = QString::number(value, 'f', decimals);
    if (text.isEmpty())
        return;
    const QRect rect = labelRect(value, painter->fontMetrics(), text);
    if (!rect.isNull())
        painter->drawText(rect, Qt::AlignLeft | Qt::AlignTop, text);
}

void Bar::drawValueText(QPainter *painter)
{
    const QFont &current = painter->font();
    // A value that is no number lays itself out again; it never stays long.
    if (!m_valueTextValid || m_valueTextOf != m_barValue || m_valueFont != current) {
        // Six significant digits, so 1234567 reads 1.23457e+06.
        const QString text = QString::number(m_barValue, 'g', 6);
        const QFontMetrics metrics = painter->fontMetrics();
        m_valueSize = labelSize(metrics, text);
        m_valueAscent = metrics.ascent();
        m_valueText.setText(text);
        m_valueText.setTextFormat(Qt::PlainText);
        m_valueText.prepare(painter->transform(), current);
        m_valueTextOf = m_barValue;
        m_valueFont = current;
        m_valueTextValid = true;
    }
    const QRect &b = m_barRect;
    // Text that does not fit is left out, not clipped. The differences are one less than the
    // sides, so it needs at least a pixel to spare.
    if (m_valueSize.width() > b.right() - b.left() || m_valueSize.height() > b.bottom() - b.top())
        return;
    painter->setPen(pen());
    const int baseline = b.top() + (b.height() + m_valueSize.height()) / 2;
    // Static text is placed by its top left corner, so the ascent is taken off the baseline.
    painter->drawStaticText(QPoint(b.left() + (b.width() - m_valueSize.width()) / 2, baseline - m_valueAscent),
                            m_valueText);
}

void Bar::drawBorders(QPainter *painter)
{
    // Each side is a four-cornered strip between the outer corners A, Bo, C, D and the inner G, E,
    // H, F. The slanted ends meet at the corners, so any side can be switched off alone.
    const QRect &b = m_barRect;
    const int B = m_borderWidth;
    const QPointF A(b.left() - B, b.top() - B), Bo(b.right() + 1 + B, b.top() - B);
    const QPointF C(b.right() + 1 + B, b.bottom() + 1 + B), D(b.left() - B, b.bottom() + 1 + B);
    const QPointF G(b.left(), b.top()), E(b.right(), b.top()), H(b.right(), b.bottom()), F(b.left(), b.bottom());
    painter->setPen(Qt::NoPen);
    painter->setBrush(kBorderColour);
    if (m_borderTop)
        painter->drawPolygon(QPolygonF({ A, G, E, Bo }));
    if (m_borderBottom)
        painter->drawPolygon(QPolygonF({ D, F, H, C }));
    if (m_borderLeft)
        painter->drawPolygon(QPolygonF({ A, D, F, G }));
    if (m_borderRight)
        painter->drawPolygon(QPolygonF({ Bo, E, H, C }));
}

void Bar::drawBar(QPainter *painter)
{
    const QRect &b = m_barRect;
    // Only the fill uses the clamped value; the arrows and the text below need the real one.
    // std::clamp requires the minimum not to exceed the maximum, which the setters maintain.
    const double v = std::clamp(m_barValue, m_minValue, m_maxValue);
    const int p = int(valueToPixel(v));
    QRect filled;
    QRect empty;
    if (!m_horizontal) {
        const int pc = std::clamp(p, b.top(), b.bottom() + 1);
        if (!m_inverted) {
            // With rows 0 to 199 and the value at row 100, rows 100 to 199 are filled and 0 to 99
            // stay empty. An inverted bar swaps the two parts.
            filled = QRect(QPoint(b.left(), pc), QPoint(b.right(), b.bottom()));
            empty = QRect(QPoint(b.left(), b.top()), QPoint(b.right(), pc - 1));
        } else {
            filled = QRect(QPoint(b.left(), b.top()), QPoint(b.right(), pc - 1));
            empty = QRect(QPoint(b.left(), pc), QPoint(b.right(), b.bottom()));
        }
    } else if (!m_inverted) {
        // The value's own column belongs to the empty part, so the two rectangles meet without
        // overlapping.
        filled = QRect(QPoint(b.left(), b.top()), QPoint(p - 1, b.bottom()));
        empty = QRect(QPoint(p, b.top()), QPoint(b.right(), b.bottom()));
    } else {
        filled = QRect(QPoint(p, b.top()), QPoint(b.right(), b.bottom()));
        empty = QRect(QPoint(b.left(), b.top()), QPoint(p - 1, b.bottom()));
    }
    if (m_normalColor.alpha() < 255)
        m_normalColor.setAlpha(255);

    drawBorders(painter);
    painter->setPen(Qt::NoPen);
    if (empty.isValid()) {
        painter->fillRect(empty, m_barBgColor);
        QLinearGradient shade(empty.left(), empty.center().y(), empty.right() + 1, empty.center().y());
        shade.setColorAt(0, QColor(100, 100, 100, 10));
        shade.setColorAt(0.5, QColor(100, 100, 100, 40));
        shade.setColorAt(1, QColor(100, 100, 100, 10));
        painter->fillRect(empty, shade);
    }
    if (filled.isValid())
        painter->fillRect(filled, m_barColor);

    // Tests the unclamped value: 120 in a range of 0 to 100 shows a full bar with the arrow for
    // the maximum.
    if (m_barValue < m_minValue)
        drawArrow(painter, false);
    else if (m_barValue > m_maxValue)
        drawArrow(painter, true);

    if (m_scalePosition != NoScale)
        drawValueText(painter);

    const bool scaled = m_scalePosition != NoScale;
    // Both comparisons are strict, so a limit lying exactly on an end of the range is not inside.
    const auto inside = [this](double limit) { return m_minValue < limit && limit < m_maxValue; };
    if (m_limitKind == 1 || (m_limitKind == 3 && scaled && inside(m_upperLimit)))
        drawLimit(painter, m_upperLimit, m_upperLimitColor);
    if (m_limitKind == 2 || (m_limitKind == 3 && scaled && inside(m_lowerLimit)))
        drawLimit(painter, m_lowerLimit, m_lowerLimitColor);

    // The gloss goes on last and so also covers the limit lines and the value text. It is faint,
    // strongest at 30 percent of the width with an alpha of 40 out of 255.
    if (filled.isValid()) {
        QLinearGradient gloss(filled.left(), filled.center().y(), filled.right() + 1, filled.center().y());
        const QColor base(230, 230, 230);
        const std::pair<double, int> stops[] = { { 0, 10 }, { 0.2, 20 }, { 0.3, 40 }, { 0.4, 20 }, { 1, 10 } };
        for (const auto &stop : stops) {
            QColor c = base;
            c.setAlpha(stop.second);
            gloss.setColorAt(stop.first, c);
        }
        painter->setPen(Qt::NoPen);
        painter->fillRect(filled, gloss);
    }
}

void Bar::drawArrow(QPainter *painter, bool atMaximum)
{
    // Points left with its tip at the origin, so translating places the tip and rotating turns the
    // body around it.
    static const QPolygonF arrow({ { 0, 0 }, { 8, -8 }, { 8, -3 }, { 28, -3 }, { 28, 3 }, { 8, 3 }, { 8, 8 } });
    const QRect &b = m_barRect;
    // Inverting swaps the ends: the arrow for the maximum then sits at the bottom or left, the one
    // for the minimum at the top or right.
    const bool farEnd = atMaximum != m_inverted;   // top or right
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(atMaximum ? kMaxArrowColour : kMinArrowColour);
    if (!m_horizontal) {
        const int cx = b.left() + (b.right() - b.left() + 1) / 2;
        // The tip lies 8 pixels inside the end, and the rotation turns it to point outwards, away
        // from the bar's middle.
        painter->translate(cx, farEnd ? b.top() + 8 : b.bottom() - 8);
        painter->rotate(farEnd ? 90 : -90);
    } else {
        const int cy = b.top() + (b.bottom() - b.top() + 1) / 2;
        painter->translate(farEnd ? b.right() - 8 : b.left() + 8, cy);
        if (farEnd)
            painter->rotate(180);
    }
    painter->drawPolygon(arrow);
    painter->restore();
}

void Bar::drawLimit(QPainter *painter, double limit, const QColor &markerColor)
{
    const QRect &b = m_barRect;
    const int q = int(valueToPixel(limit));
    if (m_limitLine) {
        QPen dashed;
        dashed.setDashPattern({ 1, 3 });
        // The solid white line goes first and the dashed one in the default black over it, so the
        // limit shows on light and dark fills.
        for (const QPen &linePen : { QPen(Qt::white), dashed }) {
            painter->setPen(linePen);
            if (m_horizontal)
                painter->drawLine(q, b.bottom(), q, b.top());
            else
                painter->drawLine(b.left(), q, b.right(), q);
        }
    }
    // Without a scale there is no side for a marker of its own.
    if (!m_limitMarkers || m_scalePosition == NoScale)
        return;
    static const QPolygonF marker({ { 0, 0 }, { -8, -6 }, { -8, 6 } });
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(markerColor);
    // The marker sits on the side opposite the scale, in the space updateLayout() keeps free
    // there, with its tip touching the bar at the limit's pixel.
    switch (m_scalePosition) {
    case LeftScale: painter->translate(b.right(), q); painter->rotate(180); break;
    case RightScale: painter->translate(b.left(), q); break;
    case TopScale: painter->translate(q, b.bottom()); painter->rotate(-90); break;
    case BottomScale: painter->translate(q, b.top()); painter->rotate(90); break;
    case NoScale: break;
    }
    painter->drawPolygon(marker);
    painter->restore();
}
