/*
 * Draws an arc dial into a cached picture and lays a needle over it at paint time. Range changes
 * and the setters for the look end in invalidateDial, so the next paint renders the picture again,
 * while a new tag value merely asks for a repaint. One geometry per paint serves both dial and
 * needle, and both must place the pivot at the same point. Inside renderDial the number of
 * divisions is settled before the ticks and labels, which both step by it.
 */
#include "Meter.h"

#include "HMIMetaInfo.h"
#include "ItemSupport.h"
#include "ScaleMath.h"

#include <QConicalGradient>
#include <QFontMetrics>
#include <QGraphicsScene>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionGraphicsItem>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kBandDepth = 30;

double radians(double degrees) { return degrees * kPi / 180; }

// The tolerance is relative to the smaller magnitude, so against zero only an exact zero matches.
bool closeTo(double a, double b)
{
    return std::fabs(a - b) <= 1e-12 * std::fmin(std::fabs(a), std::fabs(b));
}

// Scale values are reached by repeated addition, which can leave a residue near 1e-16 where zero
// belongs. The snap prints 0 there, and for anything else below a millionth in magnitude.
QString scaleText(double v)
{
    return QString::number(std::fabs(v) < 1e-6 ? 0.0 : v, 'g', 6);
}

} // namespace

Meter::Meter(QGraphicsItem *parent)
    : AbstractItem(parent)
{
    setFillStyle(0);
    setFlag(ItemIsFocusable, false);
    setAcceptedMouseButtons(Qt::NoButton);
    m_digitsFont = QFont(QStringLiteral("Droid Sans Fallback"));
    m_digitsFont.setPixelSize(13);
}

Meter::Geometry Meter::geometryFor(int width, int height)
{
    Geometry g;
    // This is integer division: 299 x 100 gives 2 and takes the fixed 120 degrees, 300 x 100 gives
    // 3 and takes the formula. Testing the height first keeps zero out of the divisor.
    if (height <= 0 || width / height <= 2) {
        g.span = 120;
    } else {
        // Fits an arc that rises 0.7 of the height over a chord of 0.8 of the width. For 600 x
        // 100, atan(240 / 70) is about 73.7 degrees, which makes the span about 65.
        const float chordHalf = 0.4f * float(width);
        g.span = (1 - 2 * std::atan(chordHalf / (0.7 * height)) / kPi) * 360;
    }
    // Half the chord over the sine of half the opening: 200 wide at 120 degrees gives 80 / 0.866,
    // about 92.4.
    g.radius = 0.4 * width / std::sin(radians(g.span / 2));
    // The pivot lies radius + height / 4 below the top edge, so this is its distance below the
    // bottom edge, negative when the pivot is inside the item.
    g.needleStart = g.radius - 0.75 * height;
    g.needleLength = g.radius - 0.07 * (height < width ? height : width);
    return g;
}

// A changed end pushes the other one away when they would meet or cross: from 0..100,
// setMinimum(120) gives 120..121 and setMaximum(-5) gives -6..-5. An unchanged range returns
// early, so a limit tag repeating its value costs no new dial.
void Meter::setRange(double newMin, double newMax)
{
    if (!closeTo(newMin, m_minimum)) {
        if (closeTo(newMin, newMax) || newMin > newMax)
            m_maximum = newMin + 1;
        m_minimum = newMin;
    } else {
        if (closeTo(newMax, m_maximum))
            return;
        if (closeTo(newMin, newMax) || newMin > newMax)
            m_minimum = newMax - 1;
        m_maximum = newMax;
    }
    invalidateDial();
}

void Meter::setScaleI8nFonts(const QByteArray &bytes)
{
    m_scaleFontBytes = bytes;
    m_scaleFonts = ItemSupport::decodeFonts(bytes);
    invalidateDial();
}

void Meter::setText(const QString &text)
{
    AbstractItem::setText(text);
    invalidateDial();
}

void Meter::swapFlashColors()
{
    const QColor penColour = pen().color();
    setPen(QPen(m_needleColor));
    m_needleColor = penColour;
    // The caption inside the picture uses the pen colour, so drawing a new needle alone would not
    // show the swap.
    invalidateDial();
}

void Meter::invalidateDial()
{
    m_dialDirty = true;
    updateIfVisible();
}

// ---- tag values ------------------------------------------------------------------------------

void Meter::slot_tagIdChanged(const QVariant &value, int, int)
{
    if (ItemSupport::sceneIsHidden(this))
        return;
    // "#####" while the link is down: the needle stays where it was.
    if (ScaleMath::toNumber(value, &m_value))
        updateIfVisible();
}

void Meter::slot_minValueTagIdChanged(const QVariant &value, int, int)
{
    double v = 0;
    if (ItemSupport::sceneIsHidden(this) || !ScaleMath::toNumber(value, &v))
        return;
    // With no maximum tag the maximum stays fixed and the minimum gives way: at 0..100 a 150
    // becomes 99. With one bound, setRange pushes the maximum up instead. The negated test also
    // catches NaN.
    if (!(v < m_maximum) && m_maxValueTagId == -1)
        v = m_maximum - 1;
    setRange(v, m_maximum);
}

void Meter::slot_maxValueTagIdChanged(const QVariant &value, int, int)
{
    double v = 0;
    if (ItemSupport::sceneIsHidden(this) || !ScaleMath::toNumber(value, &v))
        return;
    // The mirror case: at 0..100 a maximum of -20 becomes 1.
    if (!(v > m_minimum) && m_minValueTagId == -1)
        v = m_minimum + 1;
    setRange(m_minimum, v);
}

// ---- painting --------------------------------------------------------------------------------

double Meter::needleAngle() const
{
    const double span = m_maximum - m_minimum;
    // The ends can coincide at magnitudes such as 1e17, where the 1 added by setRange is lost in
    // rounding.
    if (span == 0)
        return 0;
    const Geometry g = geometryFor(geometrySize().width(), geometrySize().height());
    // A value outside the range rests at the nearer end stop, and fmax turns NaN into the minimum.
    const double v = std::fmin(std::fmax(m_value, m_minimum), m_maximum);
    // Measured from the middle of the range: 25 in 0..100 on a 120-degree arc gives (50 - 25) /
    // 100 * 120, 30 degrees to the left.
    return ((m_minimum + m_maximum) / 2 - v) / span * g.span;
}

void Meter::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    const QRect area = geometry().toRect();
    if (area.width() <= 0 || area.height() <= 0)
        return;
    if (option)
        painter->setClipRect(option->exposedRect);
    painter->save();
    painter->setFont(font());
    if (scene())
        painter->setFont(scene()->font());
    painter->setBrush(brush());
    const Geometry g = geometryFor(area.width(), area.height());
    // The first paint renders although the flag starts false, because a null pixmap has size 0 x
    // 0.
    if (m_dial.size() != area.size() || m_dialDirty) {
        m_dial = QPixmap(area.size());
        renderDial(g);
        m_dialDirty = false;
    }
    painter->drawPixmap(area.topLeft(), m_dial);
    drawNeedle(painter, area, g);
    painter->restore();
}

void Meter::drawNeedle(QPainter *painter, const QRect &area, const Geometry &g) const
{
    painter->save();
    painter->translate(area.left() + area.width() / 2.0, area.top() + g.radius + area.height() / 4.0);
    const double a = radians(needleAngle());
    const double b = g.needleStart;
    // With the pivot below the item, the needle starts where its line crosses the bottom edge. For
    // b = 100 and 30 degrees to the left that is (-57, -100), relative to the pivot.
    const QPoint from = b > 0 ? QPoint(int(-b * std::tan(a)), int(-b)) : QPoint(0, 0);
    const QPoint to(int(-g.needleLength * std::sin(a)), int(-g.needleLength * std::cos(a)));
    painter->setPen(m_needleColor);
    painter->drawLine(from, to);
    painter->restore();
}

QFont Meter::scaleFont() const
{
    const auto found = m_scaleFonts.constFind(HMIMetaInfo::currentI18n());
    return found != m_scaleFonts.constEnd() ? found.value() : m_digitsFont;
}

void Meter::renderDial(const Geometry &g)
{
    ++m_dialRenders;
    const int w = m_dial.width();
    const int h = m_dial.height();
    // A new pixmap has undefined content, so it must be cleared before anything is drawn.
    m_dial.fill(Qt::transparent);
    QPainter painter(&m_dial);
    if (m_hasFrame || fillStyle() != 0)
        painter.fillRect(QRect(0, 0, w, h), brush());
    if (m_hasFrame) {
        painter.setPen(m_borderColor);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(0, 0, w - 1, h - 1);
    }
    const double cx = w / 2.0;
    // The same pivot as in drawNeedle, here relative to the picture; moving one without the other
    // takes the needle off the scale.
    const double cy = g.radius + h / 4.0;
    const double t = 0.05 * (w <= h ? w : h);

    painter.setPen(pen());
    const QFont textFont = font();
    painter.setFont(textFont);
    const QFontMetrics metrics(textFont);
    painter.drawText(QPointF((w - metrics.horizontalAdvance(text())) / 2.0, h - metrics.height()), text());

    painter.translate(cx, cy);
    // Qt counts counter-clockwise from 3 o'clock, so 120 degrees runs from 30 to 150, symmetric
    // about the top.
    const double start = (180 - g.span) / 2;
    QPainterPath band;
    band.moveTo(0, 0);
    band.arcTo(QRectF(-g.radius, -g.radius, 2 * g.radius, 2 * g.radius), start, g.span);
    band.closeSubpath();
    QPainterPath hole;
    const double inner = g.radius - kBandDepth;
    hole.addEllipse(QPointF(0, 0), inner, inner);
    band = band.subtracted(hole);
    // Stops are fractions of a full circle starting at the maximum end, not of the band. A
    // 120-degree band ends at 0.33, close to green, and a 65-degree one at 0.18, just past yellow.
    QConicalGradient gradient(0, 0, start);
    gradient.setColorAt(0, Qt::red);
    gradient.setColorAt(0.15, Qt::yellow);
    gradient.setColorAt(0.38, Qt::green);
    gradient.setColorAt(1, Qt::red);
    if (!m_backgroundHide) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.fillPath(band, gradient);
        painter.restore();
    }

    const QFont numbers = scaleFont();
    // Must come before the ticks, since it sets m_divisions for them and for the labels.
    chooseDivisions(m_showMarks ? numbers : painter.font(), g, w, h);
    painter.setPen(m_scaleColor);
    if (!m_backgroundHide) {
        painter.save();
        painter.rotate(-g.span / 2);
        for (int i = 0; i <= m_divisions; ++i) {
            painter.drawLine(QPointF(0, -g.radius), QPointF(0, t - g.radius));
            painter.rotate(g.span / m_divisions);
        }
        painter.restore();
    }
    if (m_showMarks)
        drawScaleLabels(&painter, numbers, g, w, cy, t);
}

void Meter::drawScaleLabels(QPainter *painter, const QFont &font, const Geometry &g, int w, double cy, double t)
{
    painter->setFont(font);
    const QFontMetrics metrics(font);
    const int h = metrics.height();
    double v = m_minimum;
    double angle = g.span / 2 + 90;
    for (int i = 0; i <= m_divisions; ++i) {
        const QString text = scaleText(v);
        const int tw = metrics.horizontalAdvance(text);
        const double left = (g.radius + t) * std::cos(radians(angle)) - tw / 2.0;
        const double top = -(g.radius + t) * std::sin(radians(angle)) - h;
        // A label that would cross the item's left, right or top edge is left out whole; its tick
        // remains.
        if (left >= -(w / 2) && left <= w / 2 - tw && top >= -cy)
            painter->drawText(QRectF(left, top, tw, h), Qt::AlignCenter, text);
        v += (m_maximum - m_minimum) / m_divisions;
        angle -= g.span / m_divisions;
    }
}

// Tries 10, 8, 4 and then 2 divisions until no label's box meets its predecessor's. Two is
// accepted untested, which ends the loop.
void Meter::chooseDivisions(const QFont &font, const Geometry &g, int w, int h)
{
    Q_UNUSED(w)
    const int lineHeight = QFontMetrics(font).height();
    const double t = 0.05 * (w <= h ? w : h);
    m_divisions = 10;
    for (;;) {
        bool overlaps = false;
        QRectF previous;
        double v = m_minimum;
        double angle = g.span / 2 + 90;
        for (int i = 0; i <= m_divisions && !overlaps; ++i) {
            const QString text = scaleText(v);
            // Width is estimated at 10 pixels a character, with 5 off for a decimal point, so
            // "12.5" counts as 35 whatever the font.
            const int tw = 10 * text.size() - (text.contains(QLatin1Char('.')) ? 5 : 0);
            const QRectF rect((g.radius + t) * std::cos(radians(angle)) - tw / 2.0,
                              -(g.radius + t) * std::sin(radians(angle)) - lineHeight, tw, lineHeight);
            overlaps = i > 0 && rect.intersects(previous);
            previous = rect;
            v += (m_maximum - m_minimum) / m_divisions;
            angle -= g.span / m_divisions;
        }
        if (!overlaps)
            return;
        if (m_divisions == 10) {
            m_divisions = 8;
        } else if (m_divisions == 8) {
            m_divisions = 4;
        } else {
            m_divisions = 2;
            return;
        }
    }
}
