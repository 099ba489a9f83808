/*
 * Draws a round dial with a 270-degree scale and lets the operator turn it to set a tag. Tag
 * updates and mouse turns both end in m_value, from which the needle angle is derived. A granted
 * press either starts a timer that steps the knob while the ring is held, or begins a drag on the
 * inner disc; both paths go through writeValue, which bounds the value and sends it to the tag.
 * The release ends the turn and records it once, however many writes it made. Painting renders the
 * face into a pixmap first, because that step also measures the label extent the needle length
 * depends on.
 */
#include "Knob.h"

#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "ItemSupport.h"
#include "OperationRecordText.h"
#include "PressGate.h"
#include "ScaleMath.h"

#include <QFontMetrics>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionGraphicsItem>
#include <QtMath>

#include <cmath>

namespace {

// The scale runs clockwise from 225 degrees (lower left) over the top to 225 - 270 = -45 (lower
// right). renderFace repeats these figures as literals (270, -45, 5.4 and 27), so a change here
// has to be carried over there.
constexpr double kSpan = 270;
constexpr double kMinAngle = 225;
constexpr double kMaxAngle = -45;
// One step is a hundredth of the 270-degree span, so each timer tick moves the value by 1% of the
// range; at 50 ms a full sweep takes about five seconds.
constexpr double kRingStep = 2.7;
constexpr int kRingTickMs = 50;
constexpr double kLogicalSide = 240;

// Angles grow counterclockwise from the right, as in QPainter::drawArc. The sine is negated
// because y grows downwards on the screen.
QPointF polar(double radius, double degrees)
{
    const double a = qDegreesToRadians(degrees);
    return QPointF(radius * std::cos(a), -radius * std::sin(a));
}

} // namespace

Knob::Knob(QGraphicsItem *parent)
    : AbstractItem(parent)
{
    setBrush(QBrush(QColor(236, 233, 216)));
    setAcceptedMouseButtons(Qt::LeftButton);
    setFlag(ItemIsSelectable, true);
    setFlag(ItemIsFocusable, true);
    m_ringTimer.setInterval(kRingTickMs);
    connect(&m_ringTimer, &QTimer::timeout, this, &Knob::slot_arcChange);
}

Knob::~Knob()
{
    // An item can be destroyed while its press is still inside PressGate::pass, which was handed
    // this same m_holdLoop.
    PressGate::cancel(m_holdLoop);
}

void Knob::setNeedleColor(const QColor &color)
{
    m_needleColor = color;
    markFaceDirty();
}

void Knob::setArcLeftColor(const QColor &color)
{
    m_arcLeftColor = color;
    markFaceDirty();
}

void Knob::setArcRightColor(const QColor &color)
{
    m_arcRightColor = color;
    markFaceDirty();
}

void Knob::markFaceDirty()
{
    m_faceDirty = true;
    updateIfVisible();
}

// Both ends are stored when both change; an empty or reversed range is
// widened by one at the end that did not move.
void Knob::setRange(double minimum, double maximum)
{
    const bool minMoved = !qFuzzyCompare(minimum, m_minimum);
    const bool maxMoved = !qFuzzyCompare(maximum, m_maximum);
    if (!minMoved && !maxMoved)
        return;
    // From 0..100, a new minimum of 120 gives 120..121, and a new maximum of -5 gives -6..-5. The
    // minimum thus stays below the maximum, which the division in angleOfValue and the qBound
    // calls rely on.
    const bool empty = qFuzzyCompare(minimum, maximum) || minimum > maximum;
    if (minMoved) {
        m_minimum = minimum;
        m_maximum = empty ? minimum + 1 : maximum;
    } else {
        m_maximum = maximum;
        if (empty)
            m_minimum = maximum - 1;
    }
    markFaceDirty();
}

double Knob::angleOfValue(double value) const
{
    // With a range of 0..100, 0 lies at 225 degrees, 50 at 90 (straight up) and 100 at -45.
    return kMinAngle - (value - m_minimum) / (m_maximum - m_minimum) * kSpan;
}

// Takes an offset from the centre with y downwards and returns degrees in the same sense as
// angleOfValue, from just above -90 up to 270. The jump lies straight below the centre, inside the
// gap of the scale, so angles along the scale stay continuous. For example (1, 1) gives -45, (1,
// -1) gives 45, (-1, -1) gives 135 and (-1, 1) gives 225.
double Knob::angleOf(double x, double y)
{
    constexpr double e = 1e-12;
    const bool xZero = std::fabs(x) <= e;
    const bool yZero = std::fabs(y) <= e;
    if (xZero && yZero)
        return 0;
    if (xZero)
        return y > 0 ? 270 : 90;
    if (yZero)
        return x > 0 ? 0 : 180;
    const double slope = qRadiansToDegrees(std::atan(std::fabs(x / y)));
    if (x > 0 && y > 0)
        return qRadiansToDegrees(std::atan(x / y)) - 90;
    if (x < 0 && y > 0)
        return 270 - slope;
    if (x < 0 && y < 0)
        return 90 + qRadiansToDegrees(std::atan(x / y));
    return 90 - slope;
}

// A value that is no number ("#####" of a lost connection) keeps the needle
// where it is rather than dropping it to the minimum.
void Knob::slot_tagIdChanged(const QVariant &value, int, int)
{
    double v = 0;
    if (ItemSupport::sceneIsHidden(this) || !ScaleMath::toNumber(value, &v))
        return;
    m_value = qBound(m_minimum, v, m_maximum);
    updateIfVisible();
}

// Bounds m_value before sending it, so the needle shows the bounded value even when there is no
// tag or service and the result is false.
bool Knob::writeValue()
{
    double upper = m_maximum;
    double lower = m_minimum;
    HMIService *service = HMIService::getHMIService();
    if (tagId() != -1 && service) {
        double tagUpper = m_maximum;
        double tagLower = m_minimum;
        service->tagLimit(tagId(), &tagUpper, &tagLower);
        // The tag's limits can only narrow the knob's own range: a knob of 0..100 with tag limits
        // 10..150 accepts 10..100.
        if (tagUpper < m_maximum)
            upper = tagUpper;
        if (tagLower > m_minimum)
            lower = tagLower;
    }
    m_value = qBound(lower, m_value, upper);
    if (tagId() == -1 || !service)
        return false;
    return service->setTagValue(tagId(), m_value, 0, 0, true, true, 0, false) != 0;
}

QPointF Knob::centre() const
{
    const QRect r = geometry().toRect();
    // QRect::center() works on whole pixels, so a width of 100 starting at 0 gives 49; the half
    // pixel makes it 49.5, which the mouse handlers round to 50.
    return QPointF(r.center()) + QPointF(0.5, 0.5);
}

void Knob::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    m_turning = false;
    const PressGate::Steps steps { authorizationId(), false, 0, "Knob", tagId() };
    const PressGate::Outcome outcome = PressGate::pass(this, steps, &m_holdLoop);
    // The item no longer exists here, so neither a member nor the event handling below may be
    // touched.
    if (outcome == PressGate::Deleted)
        return;
    if (outcome != PressGate::Granted) {
        event->ignore();
        return;
    }
    m_turning = true;
    // Kept for recordTurn, which compares the value before the turn with the one at release.
    m_turnStart = m_value;
    const QRect r = geometry().toRect();
    const int side = qMin(r.width(), r.height());
    const QPointF c(qRound(centre().x()), qRound(centre().y()));
    // The inner disc has a radius of 0.3 of the shorter side, 60 pixels for a side of 200. A press
    // outside it counts as a ring press, one inside starts a drag.
    const QRectF disc(int(c.x() - 0.3 * side), int(c.y() - 0.3 * side), int(0.6 * side), int(0.6 * side));
    const QPointF at(qRound(event->pos().x()), qRound(event->pos().y()));
    m_turningUp = false;
    m_turningDown = false;
    m_knobAngle = angleOfValue(m_value);
    QPainterPath discPath;
    discPath.addEllipse(disc);
    const QPointF d = at - c;
    if (event->button() == Qt::LeftButton && !discPath.contains(at)) {
        m_ringPressed = true;
        const double a = angleOf(d.x(), d.y());
        // Up and down refer to the angle, not the value: a larger angle means a smaller value.
        // With the needle at 90, a press at 180 turns up and lowers the value.
        m_turningUp = m_knobAngle < a;
        m_turningDown = m_knobAngle > a;
        m_ringTimer.start();
    } else {
        m_dragAngle = angleOf(d.x(), d.y());
    }
    event->accept();
}

void Knob::slot_arcChange()
{
    // The ends are tested before the step, so the angle can pass them by one step. From 225 it
    // goes to 227.7, which is -1 on a range of 0..100, and writeValue brings the value back to 0.
    if (m_knobAngle > kMinAngle || !m_ringPressed)
        m_turningUp = false;
    if (m_knobAngle < kMaxAngle || !m_ringPressed)
        m_turningDown = false;
    if (m_turningUp)
        m_knobAngle += kRingStep;
    if (m_turningDown)
        m_knobAngle -= kRingStep;
    // The inverse of angleOfValue.
    m_value = m_minimum + (m_maximum - m_minimum) / kSpan * (kMinAngle - m_knobAngle);
    writeValue();
    updateIfVisible();
}

void Knob::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (m_ringPressed || !m_turning || !(event->buttons() & Qt::LeftButton))
        return;
    const QPointF c(qRound(centre().x()), qRound(centre().y()));
    const QPointF d = QPointF(qRound(event->pos().x()), qRound(event->pos().y())) - c;
    const double a = angleOf(d.x(), d.y());
    const double delta = a - m_dragAngle;
    // Crossing the gap at the bottom flips the angle by almost a full turn.
    const double step = std::fabs(delta) > kSpan ? 0 : std::trunc(delta);
    if (!qFuzzyCompare(a, m_dragAngle))
        m_dragAngle = a;
    // Turning clockwise lowers the angle and raises the value. Going from 90 to 87.4 gives a delta
    // of -2.6, truncated to -2, so the value rises by 2/270 of the range.
    m_value += (m_maximum - m_minimum) / kSpan * -step;
    writeValue();
    updateIfVisible();
}

void Knob::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_ringPressed = false;
    m_ringTimer.stop();
    if (m_turning)
        recordTurn();
    m_turning = false;
}

void Knob::recordTurn()
{
    if (!HMIMetaInfo::operationRecordEnabled() || !operationRecordEnabled() || tagId() == -1)
        return;
    if (ScaleMath::fuzzyEqual(m_turnStart.toDouble(), m_value))
        return;
    HMIService *service = HMIService::getHMIService();
    if (!service)
        return;
    // A record tag that reads as the number 0 suppresses the record; a reading that is no whole
    // number does not.
    if (operationRecordTagId() > 0) {
        bool ok = false;
        const qint64 gate = service->tagValue(operationRecordTagId()).toLongLong(&ok);
        if (ok && gate == 0)
            return;
    }
    const QString component = OperationRecordText::component(this, "Knob");
    const QString oldText = QString::number(m_turnStart.toDouble(), 'g', 6);
    const QString newText = QString::number(m_value, 'g', 6);
    QString action = OperationRecordText::translatedWriteAction(this);
    if (action.isEmpty())
        action = OperationRecordText::tagChange(service->tagNodeName(tagId()), oldText, newText);
    else
        action.replace(QLatin1String("%1"), oldText).replace(QLatin1String("%2"), newText);
    OperationRecordText::send(component, action);
}

// ---- drawing ---------------------------------------------------------------------------------

QStringList Knob::labels() const
{
    QStringList labels;
    const double step = (m_maximum - m_minimum) / 100;
    const int k = qRound(float((m_maximum - m_minimum) / 10 / step));
    double v = m_minimum;
    for (int i = 0; i < 11; ++i) {
        // Repeated addition can leave a tiny remainder where zero is meant, which would print as
        // something like 5.55112e-17.
        if (v > -1e-6 && v < 1e-6)
            v = 0;
        labels << QString::number(v, 'g', 6);
        v += k * step;
    }
    return labels;
}

void Knob::renderFace()
{
    const QSize size = geometry().size().toSize();
    // At least one pixel each way, since QPainter cannot paint on a null pixmap.
    if (m_face.size() != size || m_faceDirty || m_face.isNull())
        m_face = QPixmap(size.expandedTo(QSize(1, 1)));
    m_faceDirty = false;
    m_face.fill(Qt::transparent);

    const QStringList texts = labels();
    const QFontMetrics metrics(font());
    m_labelWidth = 0;
    for (const QString &text : texts)
        m_labelWidth = qMax(m_labelWidth, metrics.horizontalAdvance(text));
    m_labelHeight = metrics.height();
    m_labelExtent = qMax(m_labelWidth, m_labelHeight);

    QPainter painter(&m_face);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setFont(font());
    painter.setPen(pen());
    painter.translate(m_face.width() / 2.0, m_face.height() / 2.0);
    // Everything below is laid out in a square of 240 units around the centre, whatever the item's
    // size.
    const double scale = qMin(m_face.width(), m_face.height()) / kLogicalSide;
    painter.scale(scale, scale);

    // Wider labels shrink the dial. With an extent of 30 the face has radius 70, the ticks run
    // from 80 to 86 and the labels are centred at 105, so they end at 120, the edge of the square.
    double radius = 100 - m_labelExtent;
    painter.setBrush(brush());
    painter.drawEllipse(QPointF(0, 0), radius, radius);
    const QRectF body(-radius, -radius, 2 * radius, 2 * radius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(m_arcLeftColor, 5));
    // drawArc counts in sixteenths of a degree. Both halves start at 60 degrees and run opposite
    // ways, so together they close the circle.
    painter.drawArc(body, 60 * 16, 180 * 16);
    painter.setPen(QPen(m_arcRightColor, 5));
    painter.drawArc(body, 60 * 16, -180 * 16);

    radius = 110 - m_labelExtent;
    painter.setPen(pen());
    painter.drawArc(QRectF(-radius, -radius, 2 * radius, 2 * radius), -45 * 16, 270 * 16);
    painter.save();
    // QPainter::rotate turns clockwise for positive angles, so this points the x axis at the
    // minimum; 50 turns of 5.4 degrees then reach the maximum. Every fifth tick is longer and
    // falls on a label, 27 degrees apart.
    painter.rotate(-kMinAngle);
    for (int i = 0; i < 51; ++i) {
        painter.drawLine(QPointF(radius, 0), QPointF(radius + (i % 5 == 0 ? 6 : 3), 0));
        painter.rotate(5.4);
    }
    painter.restore();

    const double r = 120 - m_labelExtent / 2.0;
    for (int i = 0; i < texts.size(); ++i) {
        const int width = metrics.horizontalAdvance(texts[i]);
        const QPointF at = polar(r, kMinAngle - 27 * i);
        painter.drawText(QRectF(at.x() - width / 2.0, at.y() - m_labelHeight / 2.0, width, m_labelHeight),
                         Qt::AlignCenter, texts[i]);
    }
}

void Knob::drawNeedle(QPainter *painter) const
{
    // Ends 5 units inside the face's edge. m_labelExtent is set by renderFace, which therefore has
    // to run first.
    const double length = 95 - m_labelExtent;
    const double angle = angleOfValue(m_value);
    const QPointF from = polar(0.2 * length, angle);
    const QPointF to = polar(length, angle);
    painter->setPen(m_needleColor);
    painter->drawLine(QPoint(int(from.x()), int(from.y())), QPoint(int(to.x()), int(to.y())));
}

void Knob::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    if (option)
        painter->setClipRect(option->exposedRect);
    renderFace();
    const QRectF g = geometry();
    painter->drawPixmap(g, m_face, QRectF(m_face.rect()));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->translate(g.center());
    const double scale = qMin(g.width(), g.height()) / kLogicalSide;
    painter->scale(scale, scale);
    drawNeedle(painter);
    painter->restore();
}
