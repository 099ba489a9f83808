/*
 * Shows a tag value as an arc over a white ring, with an optional text in the middle. Tag slots
 * and setters store their values and ask for a repaint; paint() then copies the ring picture,
 * redrawing it first when its size or pen width has changed, and adds the arc and text for the
 * value limited to the range. The raw value stays in m_value, and shownValue() limits it at each
 * use. Range changes go through setRange(), which keeps the minimum below the maximum so that the
 * divisions in text() and drawArc() have a span.
 */
#include "RoundProgressBarItem.h"

#include "HMIService.h"
#include "ItemSupport.h"
#include "ScaleMath.h"

#include <QPainter>

namespace {

// Degrees counter-clockwise from 3 o'clock, as QPainter counts them, so 90 is 12 o'clock.
constexpr int kStartAngle = 90;

QPen ringPen(const QColor &colour, int width)
{
    QPen pen(colour, width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    return pen;
}

} // namespace

RoundProgressBarItem::RoundProgressBarItem(QGraphicsItem *parent)
    : AbstractItem(parent)
{
    setAcceptedMouseButtons(Qt::NoButton);
    setFlag(ItemIsFocusable, false);
    QPen blue = pen();
    blue.setColor(QColor(51, 153, 255));
    setPen(blue);
}

void RoundProgressBarItem::setClockwise(bool on)
{
    if (on == m_clockwise)
        return;
    m_clockwise = on;
    updateIfVisible();
}

void RoundProgressBarItem::setTextVisible(bool on)
{
    if (on == m_textVisible)
        return;
    m_textVisible = on;
    updateIfVisible();
}

void RoundProgressBarItem::setFormat(const QString &format)
{
    if (format == m_format)
        return;
    m_format = format;
    notePlaceholders();
    updateIfVisible();
}

void RoundProgressBarItem::setOutlinePenWidth(int width)
{
    if (width == m_outlinePenWidth)
        return;
    m_outlinePenWidth = width;
    // The arc may not be wider than the ring under it. Narrowing the outline from 12 to 8 takes a
    // data width of 10 down to 8, and widening it again does not bring the 10 back.
    m_dataPenWidth = qMin(m_dataPenWidth, width);
    // The size test in paint() cannot notice a new pen width, so the ring has to be marked by
    // hand.
    m_ringStale = true;
    updateIfVisible();
}

void RoundProgressBarItem::setDataPenWidth(int width)
{
    // The limit is the outline width at this moment: 20 asked for under an outline of 12 is stored
    // as 12. Set the outline first when both grow.
    width = qMin(width, m_outlinePenWidth);
    if (width == m_dataPenWidth)
        return;
    m_dataPenWidth = width;
    updateIfVisible();
}

void RoundProgressBarItem::setDecimals(int decimals)
{
    if (decimals < 0 || decimals == m_decimals)
        return;
    m_decimals = decimals;
    notePlaceholders();
    updateIfVisible();
}

void RoundProgressBarItem::notePlaceholders()
{
    // Finds the placeholders once per format, so text() can skip the replacements the format does
    // not use. Whatever changes m_format has to call this.
    m_placeholders = 0;
    if (m_format.contains(QLatin1String("%v")))
        m_placeholders |= ValueHolder;
    if (m_format.contains(QLatin1String("%p")))
        m_placeholders |= PercentHolder;
    if (m_format.contains(QLatin1String("%m")))
        m_placeholders |= SpanHolder;
}

// Both ends are stored when both change; an empty or reversed range is
// widened by one at the end that did not move.
void RoundProgressBarItem::setRange(double minimum, double maximum)
{
    const bool minMoved = !ScaleMath::fuzzyEqual(minimum, m_minValue);
    const bool maxMoved = !ScaleMath::fuzzyEqual(maximum, m_maxValue);
    if (minMoved) {
        m_minValue = minimum;
        if (maxMoved)
            m_maxValue = maximum;
        // Example: a minimum of 150 set on 0..100 gives 150..151.
        if (m_minValue >= m_maxValue)
            m_maxValue = m_minValue + 1;
    } else if (maxMoved) {
        m_maxValue = maximum;
        if (m_minValue >= m_maxValue)
            m_minValue = m_maxValue - 1;
    }
    // Repaints even when neither end moved, because the limit slots may already have written the
    // other end themselves.
    updateIfVisible();
}

void RoundProgressBarItem::slot_tagIdChanged(const QVariant &value, int, int)
{
    double v = 0;
    // A text that is no number leaves the last value showing, and an equal value costs no repaint.
    if (ItemSupport::sceneIsHidden(this) || !ScaleMath::toNumber(value, &v) || ScaleMath::fuzzyEqual(v, m_value))
        return;
    m_value = v;
    updateIfVisible();
}

void RoundProgressBarItem::slot_minValueTagIdChanged(const QVariant &value, int, int)
{
    double v = 0;
    if (ItemSupport::sceneIsHidden(this) || !ScaleMath::toNumber(value, &v))
        return;
    // With no maximum tag, a minimum at or above the maximum is held one below it: 150 on 0..100
    // becomes 99. With a maximum tag, that tag's current value is fetched first, since the two
    // tags can change together and this slot may run before the other. If the fetched bound is not
    // above v, setRange() moves the maximum to v + 1.
    if (v < m_maxValue || m_maxValueTagId != -1) {
        HMIService *service = HMIService::getHMIService();
        double bound = 0;
        if (m_maxValueTagId != -1 && service && ScaleMath::toNumber(service->tagValue(m_maxValueTagId), &bound)
            && bound > v)
            m_maxValue = bound;
    } else {
        v = m_maxValue - 1;
    }
    setRange(v, m_maxValue);
}

void RoundProgressBarItem::slot_maxValueTagIdChanged(const QVariant &value, int, int)
{
    double v = 0;
    if (ItemSupport::sceneIsHidden(this) || !ScaleMath::toNumber(value, &v))
        return;
    // The mirror of the minimum slot: without a minimum tag, -5 on 0..100 becomes 1; with one, the
    // tag's current value is taken as the minimum when it lies below v.
    if (v > m_minValue || m_minValueTagId != -1) {
        HMIService *service = HMIService::getHMIService();
        double bound = 0;
        if (m_minValueTagId != -1 && service && ScaleMath::toNumber(service->tagValue(m_minValueTagId), &bound)
            && bound < v)
            m_minValue = bound;
    } else {
        v = m_minValue + 1;
    }
    setRange(m_minValue, v);
}

double RoundProgressBarItem::shownValue() const
{
    return qBound(m_minValue, m_value, m_maxValue);
}

QString RoundProgressBarItem::text() const
{
    const double v = shownValue();
    QString text = m_format;
    if (m_placeholders & ValueHolder)
        text.replace(QLatin1String("%v"), QString::number(v, 'f', m_decimals));
    if (m_placeholders & PercentHolder) {
        // Value 25 on 0..100 with one decimal gives "25.0", so the format "%p%" reads "25.0%".
        const double percent = (v - m_minValue) / (m_maxValue - m_minValue) * 100;
        text.replace(QLatin1String("%p"), QString::number(percent, 'f', m_decimals));
    }
    if (m_placeholders & SpanHolder)
        text.replace(QLatin1String("%m"), QString::number(m_maxValue - m_minValue + 1, 'f', m_decimals));
    const int point = text.indexOf(QLatin1Char('.'));
    // With the decimal point off, everything from the first point on is cut and a percent sign
    // added: "25.0%" becomes "25%".
    if (!m_decimalsPoint && point >= 0)
        return text.left(point) + QLatin1Char('%');
    return text;
}

void RoundProgressBarItem::renderRing(const QSize &size)
{
    const int side = qMin(size.width(), size.height());
    const int half = m_outlinePenWidth / 2;
    m_ring = QPixmap(size);
    m_ring.fill(Qt::transparent);
    QPainter painter(&m_ring);
    painter.translate((size.width() - side) / 2, (size.height() - side) / 2);
    painter.setPen(ringPen(Qt::white, m_outlinePenWidth));
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on the ellipse's edge, so the circle is inset by half its width to stay
    // inside the picture.
    painter.drawEllipse(QRect(half, half, side - 2 * half, side - 2 * half));
    m_ringStale = false;
}

void RoundProgressBarItem::drawArc(QPainter *painter, double shown)
{
    const QRectF g = geometry();
    const int side = qMin(int(g.width()), int(g.height()));
    const int half = m_outlinePenWidth / 2;
    painter->setPen(ringPen(pen().color(), m_dataPenWidth));
    painter->setBrush(Qt::NoBrush);
    const QRectF circle(g.x() + half, g.y() + half, side - 2 * half, side - 2 * half);
    // The full circle is drawn as an ellipse, which closes without depending on the rounding of
    // the span.
    if (ScaleMath::fuzzyEqual(shown, m_maxValue)) {
        painter->drawEllipse(circle);
        return;
    }
    const double sweep = 360 * (shown - m_minValue) / (m_maxValue - m_minValue);
    // QPainter takes sixteenths of a degree, positive counter-clockwise. Value 25 on 0..100 sweeps
    // 90 degrees, so clockwise the span is -1440.
    const int span = int((m_clockwise ? -sweep : sweep) * 16);
    painter->drawArc(circle, kStartAngle * 16, span);
}

void RoundProgressBarItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QRectF g = geometry();
    const QSize size(qRound(g.width()), qRound(g.height()));
    if (m_ring.size() != size || m_ringStale)
        renderRing(size);
    painter->drawPixmap(g, m_ring, QRectF(m_ring.rect()));

    const int w = int(g.width());
    const int h = int(g.height());
    const int side = qMin(w, h);
    const int half = m_outlinePenWidth / 2;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    // Centres the square of the shorter side, the same shift renderRing() uses, so that arc and
    // ring stay on one centre.
    painter->translate((w - side) / 2, (h - side) / 2);
    const double shown = shownValue();
    if (!ScaleMath::fuzzyEqual(shown, m_minValue))
        drawArc(painter, shown);
    if (m_textVisible && !m_format.isEmpty()) {
        painter->setFont(font());
        painter->setPen(pen());
        painter->drawText(QRectF(g.x() + half, g.y() + half, side - m_outlinePenWidth, side - m_outlinePenWidth),
                          Qt::AlignCenter, text());
    }
    painter->restore();
}
