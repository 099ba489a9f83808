/*
 * Paints a round gauge in two layers: a dial kept as a pixmap, and the value text and needle drawn
 * over it on each paint(). Property writes store a field and mark the pixmap stale where it
 * matters; the next paint() then renders it again, with prepareScale() running first because the
 * face and the numbers read the band fractions and label texts it leaves in members. Tag updates
 * come in through slot_tagIdChanged() and setValue() and leave the dial pixmap as it is. All
 * drawing uses a square of 410 units centred on the hub and scaled to the item's shorter side.
 */
#include "Gauge.h"

#include "HMIMetaInfo.h"
#include "ItemSupport.h"
#include "ItemType.h"

#include <QConicalGradient>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionGraphicsItem>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

// Side of the logical dial square. An item whose shorter side is 205 pixels draws at scale 0.5;
// the outer ring, 400 units wide, leaves a margin of 5 on each side.
constexpr double kDial = 410.0;
// Radius of the coloured face inside the ring, and the upper limit for the range band's width.
constexpr double kRim = 175.0;
// More numbers or ticks than this cannot be told apart on any dial; the
// bounds keep a damaged or scripted count from stalling the GUI thread.
constexpr int kMostMajorBisections = 1000;
// Applied to the product of both divisions, after the major count has had its own limit.
constexpr qint64 kMostTicks = 10000;

// Asks QFontInfo which family the system really supplies and builds the font from that name. The
// new QFont starts at the default size, so the pixel size has to be set a second time.
QFont defaultFont(int pixels)
{
    QFont font(QStringLiteral("Droid Sans Fallback"));
    font.setPixelSize(pixels);
    QFont resolved(QFontInfo(font).family());
    resolved.setPixelSize(pixels);
    return resolved;
}

// The point at `radius` in the direction `degrees` (counter-clockwise from
// 3 o'clock) on a screen whose y axis points down.
QPointF polar(double radius, double degrees)
{
    // The minus sign on y turns the screen axis round: polar(100, 90) is (0, -100), straight up.
    const double a = qDegreesToRadians(degrees);
    return QPointF(radius * std::cos(a), -radius * std::sin(a));
}

// Picks the font stored for the current language; an empty map or a language without an entry
// gives the fallback.
QFont fontFor(const QMap<QString, QFont> &map, const QFont &fallback)
{
    if (!map.isEmpty()) {
        const auto it = map.constFind(HMIMetaInfo::currentI18n());
        if (it != map.constEnd())
            return it.value();
    }
    return fallback;
}

} // namespace

Gauge::Gauge(QGraphicsItem *parent)
    : AbstractItem(parent)
    , m_digitFont(defaultFont(18))
    , m_valueFont(defaultFont(25))
{
    // The gauge is display only: with no accepted buttons, presses go on to whatever lies beneath
    // it.
    setAcceptedMouseButtons(Qt::NoButton);
    setFlag(QGraphicsItem::ItemIsFocusable, false);
}

int Gauge::type() const
{
    return ItemType::user(ItemType::Gauge);
}

void Gauge::markChanged()
{
    m_dialDirty = true;
    updateIfVisible();
}

// Computes the counter-clockwise sweep from startAngle to endAngle. The defaults give 210 - 330 =
// -120, plus 360 is 240; equal angles or a full turn apart count as 360. It marks the dial but
// requests no repaint, so a new angle shows with the next one.
void Gauge::updateSpan()
{
    const double d = m_endAngle - m_startAngle;
    if (d == 0 || qFuzzyCompare(std::abs(d), 360.0))
        m_spanAngle = 360;
    else
        m_spanAngle = m_endAngle <= m_startAngle ? d + 360 : d;
    m_dialDirty = true;
}

void Gauge::setStartAngle(double angle)
{
    m_startAngle = angle;
    updateSpan();
}

void Gauge::setEndAngle(double angle)
{
    m_endAngle = angle;
    updateSpan();
}

// Keeps the two ends apart, as needleAngle() divides by their difference. With endValue at 100,
// writing 100 here moves endValue to 101; setEndValue() moves startValue to 99 instead, so either
// push leaves an ascending scale.
void Gauge::setStartValue(double value)
{
    if (qFuzzyCompare(value, m_endValue))
        m_endValue = value + 1;
    m_startValue = value;
    markChanged();
}

void Gauge::setEndValue(double value)
{
    if (qFuzzyCompare(value, m_startValue))
        m_startValue = value - 1;
    m_endValue = value;
    markChanged();
}

// Overwrites the three individual colours, so anything that wants them to differ must set them
// after this one.
void Gauge::setScaleColor(const QColor &color)
{
    m_scaleColor = color;
    m_annotationColor = color;
    m_majorScaleColor = color;
    m_minorScaleColor = color;
    markChanged();
}

// Like setScaleColor(), this replaces the separate needle fill and hub colours; set those
// afterwards.
void Gauge::setNeedleColor(const QColor &color)
{
    m_needleColor = color;
    m_newNeedleColor = color;
    m_axisColor = color;
    markChanged();
}

void Gauge::setDigitI8nFonts(const QByteArray &bytes)
{
    m_digitI8nFonts = bytes;
    m_digitFontMap = ItemSupport::decodeFonts(bytes);
    markChanged();
}

void Gauge::setValueI8nFonts(const QByteArray &bytes)
{
    m_valueI8nFonts = bytes;
    m_valueFontMap = ItemSupport::decodeFonts(bytes);
    markChanged();
}

QFont Gauge::digitFont() const
{
    return fontFor(m_digitFontMap, m_digitFont);
}

QFont Gauge::valueFont() const
{
    return fontFor(m_valueFontMap, m_valueFont);
}

void Gauge::setValue(double value)
{
    // The comparison is relative, so repeated or nearly equal readings cost neither a signal nor a
    // repaint. Against a stored 0, just an exact 0 counts as equal.
    if (qFuzzyCompare(value, m_value))
        return;
    m_value = value;
    if (!m_quietUpdate)
        emit change();
    updateIfVisible();
}

void Gauge::slot_tagIdChanged(const QVariant &value, int state, int)
{
    // While the scene does not show the item, the update is dropped and m_value keeps its old
    // reading.
    if (!ItemSupport::sceneShowsItem(this))
        return;
    // An offline tag reads "#####": no number, so the needle stays where it
    // was instead of falling to a false 0.
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (!ok)
        return;
    // Must be set before setValue(), which reads it to decide whether to emit change().
    m_quietUpdate = state == 3;
    setValue(v);
}

double Gauge::low() const
{
    return std::min(m_startValue, m_endValue);
}

double Gauge::high() const
{
    return std::max(m_startValue, m_endValue);
}

// The minimum sits at endAngle when the scale descends from startValue to endValue, as it does by
// default (320 to 0), and at startAngle otherwise.
double Gauge::lowAngle() const
{
    return m_endValue <= m_startValue ? m_endAngle : m_startAngle;
}

// Besides equal ends, this rejects a difference that is infinite or not a number, which would
// spoil the needle angle and the bands.
bool Gauge::hasRange() const
{
    return !qFuzzyCompare(m_startValue, m_endValue) && std::isfinite(high() - low());
}

double Gauge::needleAngle() const
{
    if (!hasRange())
        return lowAngle();
    // Works for both directions because the signs cancel. With the defaults, 80 gives (80 - 320) /
    // (0 - 320) = 0.75 and 330 + 0.75 * 240 = 510 degrees, which is the same direction as 150.
    const double g = (m_value - m_startValue) / (m_endValue - m_startValue);
    return m_startAngle + g * m_spanAngle;
}

void Gauge::prepareScale()
{
    const double lo = low();
    const double hi = high();
    const float range = float(std::abs(m_startValue - m_endValue));
    // Stop i - 1 and stop i enclose band i, which takes colour i; the first colour is a filler
    // that keeps the indexes aligned. With the defaults the stops become 0, 0.03125, 0.0625,
    // 0.9375, 0.96875 and 1.
    m_bandStops = { lo, m_lowError, m_lowWarning, m_highWarning, m_highError, hi };
    m_bandColors = { m_errorColor, m_errorColor, m_warningColor, m_normalColor, m_warningColor, m_errorColor };
    // A low warning below the low error would give its band a negative width; raising it makes the
    // band empty.
    if (m_bandStops[2] < m_bandStops[1])
        m_bandStops[2] = m_bandStops[1];
    if (m_bandStops[3] < m_bandStops[1])
        m_bandStops[3] = m_bandStops[1];
    for (double &stop : m_bandStops) {
        // A zero range has no fractions: every stop sits at the low end.
        stop = range > 0 ? (std::clamp(stop, lo, hi) - lo) / double(range) : 0.0;
    }
    m_scaleLabels.clear();
    m_longestLabel = -1;
    const int count = std::clamp(m_majorBisection, 0, kMostMajorBisections);
    // The default range of 320 in 10 divisions gives steps of 32 and eleven labels, 0 to 320. A
    // count of zero leaves one label, the low end.
    const double step = count > 0 ? std::abs(m_startValue - m_endValue) / count : 0.0;
    double v = lo;
    for (int i = 0; i <= count; ++i) {
        // Repeated adding can leave a tiny residue where the scale crosses zero; it is printed as
        // 0 rather than in exponent form.
        const QString text = QString::number(std::abs(v) < 0.000001 ? 0.0 : v, 'g', 6);
        if (m_longestLabel < 0 || text.size() > m_scaleLabels.at(m_longestLabel).size())
            m_longestLabel = i;
        m_scaleLabels.append(text);
        v += step;
    }
}

void Gauge::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    painter->setClipRect(option->exposedRect, Qt::ReplaceClip);
    const QRectF g = geometry();
    // Whole pixels, so that the pixmap has exactly the size of the rectangle it is drawn into.
    const QRect r(qRound(g.x()), qRound(g.y()), qRound(g.width()), qRound(g.height()));
    if (r.width() <= 0 || r.height() <= 0)
        return;
    const int side = std::min(r.width(), r.height());
    painter->save();
    if (m_backgroundHide)
        drawBareDial(painter, r);
    else
        drawCachedDial(painter, r);
    // QRect::center() would round to whole pixels. The QRectF centre of a 101 pixel side is 50.5,
    // matching the origin used inside the dial pixmap.
    painter->translate(QRectF(r).center());
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->scale(side / kDial, side / kDial);
    // Brings the stored value itself into the scale, so text and needle agree. With a scale of 0
    // to 320, a value of 500 reads 320 from here on, and no change() is emitted.
    m_value = std::clamp(m_value, low(), high());
    if (m_showCurValue)
        drawValueText(painter);
    // Drawn last, so the needle passes over the value text.
    drawNeedle(painter);
    painter->restore();
}

void Gauge::drawCachedDial(QPainter *painter, const QRect &r)
{
    // A default pixmap has size 0 by 0, so the first paint renders even though the dirty flag
    // starts out false.
    if (m_dialPixmap.size() != r.size() || m_dialDirty) {
        m_dialPixmap = QPixmap(r.size());
        prepareScale();
        renderDial();
        m_dialDirty = false;
    }
    painter->drawPixmap(r, m_dialPixmap);
}

// Renders the numbers, unit and caption alone on a transparent ground, anew on each paint. It
// leaves m_dialDirty untouched; setBackgroundHide() sets the flag, so going back to the full dial
// does not reuse this picture.
void Gauge::drawBareDial(QPainter *painter, const QRect &r)
{
    m_dialPixmap = QPixmap(r.size());
    prepareScale();
    m_dialPixmap.fill(Qt::transparent);
    {
        // The block ends this painter before the pixmap is drawn onto the item.
        QPainter dial(&m_dialPixmap);
        dial.translate(m_dialPixmap.width() / 2.0, m_dialPixmap.height() / 2.0);
        const double scale = std::min(m_dialPixmap.width(), m_dialPixmap.height()) / kDial;
        dial.scale(scale, scale);
        dial.setRenderHint(QPainter::Antialiasing, true);
        drawScaleNumbers(&dial);
    }
    ++m_dialRenders;
    painter->drawPixmap(r, m_dialPixmap);
}

void Gauge::renderDial()
{
    m_dialPixmap.fill(Qt::transparent);
    QPainter dial(&m_dialPixmap);
    dial.translate(m_dialPixmap.width() / 2.0, m_dialPixmap.height() / 2.0);
    const double scale = std::min(m_dialPixmap.width(), m_dialPixmap.height()) / kDial;
    dial.scale(scale, scale);
    dial.setRenderHint(QPainter::Antialiasing, true);
    // The face goes first because it fills the whole disc; ticks and numbers lie on top of it.
    drawFace(&dial);
    drawTicks(&dial);
    drawScaleNumbers(&dial);
    ++m_dialRenders;
}

void Gauge::drawFace(QPainter *painter)
{
    painter->setPen(Qt::NoPen);
    QConicalGradient rim(0, 0, 0);
    const QColor grey(188, 188, 188);
    rim.setColorAt(0, Qt::white);
    rim.setColorAt(0.1, grey);
    rim.setColorAt(0.5, Qt::white);
    rim.setColorAt(0.6, grey);
    rim.setColorAt(0.9, grey);
    rim.setColorAt(1.0, Qt::white);
    painter->setBrush(rim);
    painter->drawEllipse(QRect(-200, -200, 400, 400));
    painter->setBrush(Qt::white);
    const QRect face(-175, -175, 350, 350);
    painter->drawEllipse(face);
    // A scale without range has no bands to colour.
    if (hasRange()) {
        const QVector<double> &f = m_bandStops;
        for (int i = 1; i <= 5; ++i) {
            // drawPie() sweeps counter-clockwise from its start, so on a descending scale a band
            // starts at its upper value. The default normal band, 20 to 300, starts at 210 -
            // 0.9375 * 240 = -15 degrees and sweeps 210 to reach 195.
            const double start = m_endValue <= m_startValue ? m_endAngle - f[i] * m_spanAngle
                                                            : m_startAngle + f[i - 1] * m_spanAngle;
            painter->setBrush(m_bandColors[i]);
            // Qt takes pie angles in sixteenths of a degree.
            painter->drawPie(face, int(start * 16), int((f[i] - f[i - 1]) * m_spanAngle * 16));
        }
    }
    // The item's brush covers the middle of the pies, so what stays visible of the bands is a ring
    // along the rim.
    painter->setBrush(brush());
    painter->drawPath(rangeBandPath());
}

// Outlines the part of the face inside the coloured ring. The inner edge runs from the low end to
// the high end in 50 steps while the ring widens from minWidth to maxWidth: by default the radius
// shrinks from 171 to 149.
QPainterPath Gauge::rangeBandPath()
{
    // A band wider than the rim reaches the centre and no further.
    m_minWidth = std::min(m_minWidth, kRim);
    m_maxWidth = std::min(m_maxWidth, kRim);
    const double a = std::min(double(int(m_minWidth)), kRim);
    const double b = std::min(double(int(m_maxWidth)), kRim);
    const double lowEnd = lowAngle();
    // Toward the high end: clockwise when the minimum sits at endAngle.
    const double turn = m_endValue <= m_startValue ? -1.0 : 1.0;
    const double highEnd = lowEnd + turn * m_spanAngle;
    const double step = m_spanAngle / 50.0;
    QPainterPath path;
    path.moveTo(polar(kRim, lowEnd));
    path.lineTo(polar(kRim - a, lowEnd));
    double angle = lowEnd;
    for (int k = 0; k < 50; ++k, angle += turn * step)
        path.lineTo(polar(kRim - a - k * (m_maxWidth - m_minWidth) / 50.0, angle));
    path.lineTo(polar(kRim - b, highEnd));
    path.lineTo(polar(kRim, highEnd));
    const double gap = 360.0 - m_spanAngle;
    // An open scale is closed along the rim in the same direction, with steps no wider than those
    // of the band. The default gap of 120 degrees at 4.8 per step makes 25 pieces.
    if (gap > 0) {
        const int steps = std::max(1, int(std::ceil(gap / step)));
        for (int k = 1; k < steps; ++k)
            path.lineTo(polar(kRim, highEnd + turn * k * gap / steps));
    }
    path.closeSubpath();
    return path;
}

int Gauge::tickCount() const
{
    if (m_majorBisection <= 0 || m_minorBisection <= 0)
        return 0;
    // The product is formed in 64 bits, so two huge counts cannot overflow before the limit
    // applies. The defaults give 10 * 5 = 50.
    return int(std::min(qint64(std::min(m_majorBisection, kMostMajorBisections)) * m_minorBisection, kMostTicks));
}

void Gauge::drawTicks(QPainter *painter) const
{
    const int n = tickCount();
    const int outer = int(m_scaleRadius);
    QColor color = m_majorScaleColor;
    int width = int(m_majorScaleWidth);
    double length = m_majorScaleLength;
    // Ticks run clockwise from endAngle whichever way the values go; n intervals need n + 1 ticks.
    double angle = m_endAngle;
    // Without intervals (zero or negative counts) only the first tick stands.
    for (int k = 0; k <= n; ++k) {
        painter->setPen(QPen(color, width));
        painter->drawLine(polar(outer, angle), polar(int(outer - int(length)), angle));
        // Leaving here also protects the division by n and the modulo below, since n is 0 whenever
        // either count is not positive.
        if (n == 0)
            break;
        angle -= m_spanAngle / n;
        // Chooses the style of the next tick. With 5 minor divisions, ticks 0, 5, 10 and so on are
        // major.
        const bool major = (k + 1) % m_minorBisection == 0;
        color = major ? m_majorScaleColor : m_minorScaleColor;
        width = int(major ? m_majorScaleWidth : m_minorScaleWidth);
        length = major ? m_majorScaleLength : m_minorScaleLength;
    }
}

void Gauge::drawScaleNumbers(QPainter *painter) const
{
    painter->save();
    painter->setPen(pen());
    if (m_showMarks && !m_scaleLabels.isEmpty()) {
        const QFont font = digitFont();
        painter->setFont(font);
        const QFontMetrics metrics(font);
        const int h = metrics.height();
        // Moves the numbers inward by one line height, stopping at the centre.
        const double radius = std::max(m_annotationRadius - h, 0.0);
        const int count = m_scaleLabels.size() - 1;
        const double step = count > 0 ? m_spanAngle / count : 0.0;
        const bool fullCircle = qFuzzyCompare(m_spanAngle, 360.0);
        const double turn = m_endValue <= m_startValue ? -1.0 : 1.0;
        double angle = lowAngle();
        for (int i = 0; i <= count; ++i, angle += turn * step) {
            QString text = m_scaleLabels.at(i);
            // On a full circle the first and last numbers share one spot. For a scale of 0 to 360,
            // displayValue 0 shows 360 there and 1 shows 0; on an open scale the setting has no
            // effect.
            if (fullCircle && count > 0) {
                if (m_displayValue == 0 && i == 0)
                    text = m_scaleLabels.last();
                else if (m_displayValue == 1 && i == count)
                    continue;
            }
            // Hides every second number but still steps the angle, so the others keep their
            // places.
            const bool hidden = m_intervalDisplay && i % 2 == 1;
            painter->setPen(hidden ? QPen(Qt::NoPen) : QPen(m_annotationColor));
            const int w = metrics.horizontalAdvance(text);
            const QPointF at = polar(radius, angle);
            painter->drawText(QRectF(at.x() - w / 2, at.y() - h / 2.0, w, h), Qt::AlignHCenter | Qt::AlignVCenter, text);
        }
    }
    const QFont font = valueFont();
    painter->setFont(font);
    painter->setPen(pen());
    const QFontMetrics metrics(font);
    painter->drawText(QPointF(-metrics.horizontalAdvance(m_unitLabel) / 2, -60), m_unitLabel);
    painter->drawText(QPointF(-metrics.horizontalAdvance(m_label) / 2, 120), m_label);
    painter->restore();
}

void Gauge::drawValueText(QPainter *painter)
{
    const QFont font = valueFont();
    painter->setFont(font);
    painter->setPen(pen());
    const QFontMetrics metrics(font);
    const QString text = QString::number(m_value, 'g', 6);
    const int w = metrics.horizontalAdvance(text);
    const int h = metrics.height();
    // The box ends at 80 units below the hub and is centred on it; TextDontClip lets glyphs reach
    // past its edges.
    m_valueTextRect = QRectF(-w / 2.0, 80 - h, w, h);
    painter->drawText(m_valueTextRect, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextDontClip, text);
}

void Gauge::drawNeedle(QPainter *painter) const
{
    painter->save();
    // The needle shape points down, which is 270 degrees here, and QPainter turns clockwise for
    // positive angles. A needle angle of 270 thus needs no turn, and 150 needs 120 clockwise.
    painter->rotate(270.0 - needleAngle());
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_newNeedleColor);
    const int h = m_needleWidth / 2;
    const double l = m_needleLongRadius;
    const double s = m_needleShortRadius;
    const QPointF needle[] = { QPointF(-h, 0), QPointF(-1, l), QPointF(1, l), QPointF(h, 0) };
    painter->drawPolygon(needle, 4);
    // The tail mirrors the needle across the hub; the default short radius of 0 leaves it flat.
    const QPointF tail[] = { QPointF(-h, 0), QPointF(-1, -s), QPointF(1, -s), QPointF(h, 0) };
    painter->drawPolygon(tail, 4);
    painter->restore();
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_axisColor);
    // The hub comes after both blades and covers the wide base where they meet.
    painter->drawEllipse(QRect(-m_needleWidth / 2, -m_needleWidth / 2, m_needleWidth, m_needleWidth));
}
