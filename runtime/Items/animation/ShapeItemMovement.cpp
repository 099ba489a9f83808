/*
 * Moves a graphics item to places worked out from tag values or run by a time line. The tag slots
 * filter out hidden, grouped and non-numeric cases, turn the number into a position, register it
 * with setPosAt() and apply it with setStep(). Positions on lines, axes and offsets are counted
 * from an origin taken once, at the first accepted value, so repeated values don't add up. The
 * flag m_originCaptured is shared by all movement types, and a new start point clears it. A path
 * without a tag runs on a QTimeLine instead.
 */
#include "ShapeItemAnimation.h"

#include <QGraphicsItem>
#include <QGraphicsItemGroup>
#include <QGraphicsScene>
#include <QTimeLine>

#include <cmath>

namespace {

// setMovType() stores its number unchecked; one without an entry here passes no slot's type test
// and moves nothing.
enum MovType { Diagonal = 0, Horizontal = 1, Vertical = 2, Offsets = 3, Path = 4, TwoAxes = 6 };

constexpr int kPathFrames = 100;
constexpr double kLineInset = 6.818;   // a line's bounds reach past its ends

// Share of the range that value has covered, held to 0..1: 150 in 100..300 gives 0.25, 350 gives
// 1. A reversed range works too: 75 with bottom 100 and top 0 gives 0.25. Callers must rule out
// equal limits, which would divide by zero.
double fractionOf(double value, int bottom, int top)
{
    return qBound(0.0, (value - bottom) / double(top - bottom), 1.0);
}

// Re-entrancy guard of one movement slot: a value that arrives while the
// slot still moves the item is dropped.
class Busy
{
public:
    // m_taken reads the flag before the body sets it, so a nested guard learns that the slot is
    // already at work.
    explicit Busy(bool &flag)
        : m_flag(flag)
        , m_taken(!flag)
    {
        m_flag = true;
    }
    ~Busy()
    {
        // A nested guard leaves the flag alone; clearing it would open the slot while the outer
        // call still runs.
        if (m_taken)
            m_flag = false;
    }
    Busy(const Busy &) = delete;
    Busy &operator=(const Busy &) = delete;
    bool taken() const { return m_taken; }

private:
    bool &m_flag;
    bool m_taken;
};

} // namespace

void ShapeItemAnimation::setMovType(int type)
{
    m_movType = type;
    if (type == -1)
        m_movTagId = -1;
}

void ShapeItemAnimation::setTagEnabled(bool on)
{
    // Starts the timed path only when the tag is switched off, since startPathMovement() returns
    // while m_tagEnabled is set. Movement type and polygon must be in place by then.
    m_tagEnabled = on;
    if (!dynamic_cast<QGraphicsItemGroup *>(item()))
        startPathMovement();
}

// Grouped items never move: the slot stops hearing the sender.
bool ShapeItemAnimation::leavesGroupedItem(const char *slot)
{
    const QGraphicsItem *target = item();
    if (!target || !target->group())
        return false;
    // Cuts only the connection to the given slot, so the sender's other connections stay. In a
    // direct call sender() is null and there is nothing to cut.
    if (sender())
        disconnect(sender(), nullptr, this, slot);
    return true;
}

// Bounds relative to pos(), which transform() leaves out. Subtracting their left and top from a
// target puts the visible corner there: with left at -10, target x 100 needs pos x 110.
QRectF ShapeItemAnimation::transformedBounds() const
{
    const QGraphicsItem *target = item();
    return target ? target->transform().mapRect(target->boundingRect()) : QRectF();
}

// Needs a non-null item(), which the callers check. The span runs from the visible corner to
// m_movEndPos: left 40 and end x 140 give 100, so fraction 0.5 lies 50 right of the origin.
void ShapeItemAnimation::captureOriginAndSpan()
{
    if (m_originCaptured)
        return;
    const QGraphicsItem *target = item();
    m_origin = target->pos();
    double left = target->sceneBoundingRect().left();
    double top = target->sceneBoundingRect().top();
    if (target->type() == QGraphicsItem::UserType + 1) {
        left -= kLineInset;
        top -= kLineInset;
    }
    m_span = QPointF(float(m_movEndPos.x() - left), float(m_movEndPos.y() - top));
    m_originCaptured = true;
}

QPointF ShapeItemAnimation::positionOnLine(float t) const
{
    switch (m_movType) {
    case Diagonal: return QPointF(m_origin.x() + t * m_span.x(), m_origin.y() + t * m_span.y());
    case Horizontal: return QPointF(m_origin.x() + t * m_span.x(), m_origin.y());
    case Vertical: return QPointF(m_origin.x(), m_origin.y() + t * m_span.y());
    default: return m_origin;
    }
}

QPointF ShapeItemAnimation::positionOnAxes(float tx, float ty) const
{
    if (m_movType != TwoAxes)
        return m_origin;
    return QPointF(m_origin.x() + tx * m_span.x(), m_origin.y() + ty * m_span.y());
}

// The path's points as animation steps: from the start position to the
// first point and on (by tag), or from the first point to the last (timed).
void ShapeItemAnimation::setPathPoints(bool timed)
{
    // The steps stay registered because path movement never calls clear(), so they are built once.
    if (m_originCaptured)
        return;
    const QRectF r = transformedBounds();
    const int n = m_polygon.size();
    for (int i = 0; i < n; ++i) {
        const QPoint &point = m_polygon.at(i);
        // Four points get the steps 0, 1/3, 2/3 and 1 when timed, but 0.25, 0.5, 0.75 and 1 by
        // tag, where step 0 is left to the start position. The timed form needs two points or it
        // divides by zero.
        const qreal step = timed ? qreal(i) / (n - 1) : qreal(i + 1) / n;
        setPosAt(step, QPointF(std::trunc(float(point.x() - r.left())), std::trunc(float(point.y() - r.top()))));
    }
    m_originCaptured = true;
}

void ShapeItemAnimation::slot_movTagIdChanged(const QVariant &value, int, int)
{
    if (!isSceneVisible() || leavesGroupedItem(SLOT(slot_movTagIdChanged(QVariant, int, int))))
        return;
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || !item())
        return;
    // Held until the slot returns, so it also covers values that arrive while setStep() moves the
    // item.
    const Busy busy(m_inMov);
    if (!busy.taken())
        return;
    if (m_movType == Path) {
        if (!m_tagEnabled || m_polygon.isEmpty())
            return;
        setPathPoints(false);
        // The value counts points: with four of them, 1 reaches the first, 1.5 lies halfway to the
        // second, and 4 or more stays on the last.
        setStep(qBound(0.0, number / m_polygon.size(), 1.0));
        return;
    }
    if (m_movType != Diagonal && m_movType != Horizontal && m_movType != Vertical)
        return;
    if (m_movTop == m_movBottom)
        return;
    captureOriginAndSpan();
    const double t = fractionOf(number, m_movBottom, m_movTop);
    // A single step registered at t and applied at t gives exactly this position. clear() then
    // drops it, or a step would pile up for each different value.
    setPosAt(t, positionOnLine(float(t)));
    setStep(t);
    clear();
}

void ShapeItemAnimation::moveAxis(const QVariant &value, bool horizontal)
{
    const int bottom = horizontal ? m_movXBottom : m_movYBottom;
    const int top = horizontal ? m_movXTop : m_movYTop;
    if (top == bottom || m_movType != TwoAxes)
        return;
    const char *slot = horizontal ? SLOT(slot_movXTagIdChanged(QVariant, int, int))
                                  : SLOT(slot_movYTagIdChanged(QVariant, int, int));
    if (leavesGroupedItem(slot))
        return;
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || !item())
        return;
    // Each axis has its own flag, so an X value arriving during a Y move is not dropped.
    const Busy busy(horizontal ? m_inMovX : m_inMovY);
    if (!busy.taken())
        return;
    captureOriginAndSpan();
    // Only this axis gets a new fraction; the other keeps its last one, so the item doesn't jump
    // back on that axis.
    double &fraction = horizontal ? m_fractionX : m_fractionY;
    fraction = fractionOf(number, bottom, top);
    setPosAt(fraction, positionOnAxes(float(m_fractionX), float(m_fractionY)));
    setStep(fraction);
    clear();
}

void ShapeItemAnimation::slot_movXTagIdChanged(const QVariant &value, int, int)
{
    if (isSceneVisible())
        moveAxis(value, true);
}

void ShapeItemAnimation::slot_movYTagIdChanged(const QVariant &value, int, int)
{
    if (isSceneVisible())
        moveAxis(value, false);
}

void ShapeItemAnimation::moveOffset(const QVariant &value, bool horizontal, const char *slot)
{
    // A value arriving under another movement type also cuts its connection, so the type has to be
    // set before the tags deliver.
    if (m_movType != Offsets || leavesGroupedItem(slot)) {
        if (m_movType != Offsets && sender())
            disconnect(sender(), nullptr, this, slot);
        return;
    }
    bool ok = false;
    const double offset = value.toDouble(&ok);
    QGraphicsItem *target = item();
    if (!ok || !target)
        return;
    if (!m_originCaptured) {
        m_origin = target->pos();
        m_originCaptured = true;
    }
    const QPointF now = target->pos();
    // The offset counts from the origin, not from the present place: with origin x 50, the values
    // 10 and 20 give 60 and 70. The other coordinate stays as it is.
    const QPointF position = horizontal ? QPointF(float(m_origin.x() + offset), now.y())
                                        : QPointF(now.x(), float(m_origin.y() + offset));
    // Step 0 is overwritten by each value, so no clear() is needed here.
    setPosAt(0, position);
    setStep(0);
    if (QGraphicsScene *scene = target->scene())
        scene->update(scene->sceneRect());
}

void ShapeItemAnimation::slot_offsetXTagIdChanged(const QVariant &value, int, int)
{
    if (isSceneVisible())
        moveOffset(value, true, SLOT(slot_offsetXTagIdChanged(QVariant, int, int)));
}

void ShapeItemAnimation::slot_offsetYTagIdChanged(const QVariant &value, int, int)
{
    if (isSceneVisible())
        moveOffset(value, false, SLOT(slot_offsetYTagIdChanged(QVariant, int, int)));
}

void ShapeItemAnimation::placeAtStartPoint(const QVariant &value, bool horizontal, const char *slot)
{
    if (m_movType != Offsets || leavesGroupedItem(slot)) {
        if (m_movType != Offsets && sender())
            disconnect(sender(), nullptr, this, slot);
        return;
    }
    bool ok = false;
    const double number = value.toDouble(&ok);
    // A non-numeric value stores 0 for its coordinate without moving the item; the next valid
    // value of the other coordinate places the item with that 0.
    if (horizontal)
        m_startPoint.setX(ok ? number : 0);
    else
        m_startPoint.setY(ok ? number : 0);
    QGraphicsItem *target = item();
    if (!ok || !target)
        return;
    const QRectF r = transformedBounds();
    target->setPos(m_startPoint.x() - r.left(), m_startPoint.y() - r.top());
    // The next offset takes its origin from the new place.
    m_originCaptured = false;
}

void ShapeItemAnimation::slot_startPointXTagIdChanged(const QVariant &value, int, int)
{
    if (isSceneVisible())
        placeAtStartPoint(value, true, SLOT(slot_startPointXTagIdChanged(QVariant, int, int)));
}

void ShapeItemAnimation::slot_startPointYTagIdChanged(const QVariant &value, int, int)
{
    if (isSceneVisible())
        placeAtStartPoint(value, false, SLOT(slot_startPointYTagIdChanged(QVariant, int, int)));
}

void ShapeItemAnimation::startPathMovement()
{
    if (m_movType != Path || m_tagEnabled || m_polygon.size() < 2 || !item())
        return;
    setPathPoints(true);
    // QTimeLine counts in milliseconds, so m_duration is in seconds: 5 gives 5000.
    auto *line = new QTimeLine(m_duration * 1000, this);
    line->setFrameRange(0, kPathFrames);
    // 0 makes the time line repeat without end.
    line->setLoopCount(0);
    line->setCurveShape(QTimeLine::CurveShape(m_curveShape));
    setTimeLine(line);   // deletes a former one
    // With a time tag the line waits for slot_timeTagIdChanged() to start it.
    if (m_timeTagId == -1)
        line->start();
}

void ShapeItemAnimation::slot_timeTagIdChanged(const QVariant &value, int, int)
{
    QTimeLine *line = timeLine();
    if (!line || value.toString() == QLatin1String("#####"))
        return;
    if (leavesGroupedItem(SLOT(slot_timeTagIdChanged(QVariant, int, int))))
        return;
    bool ok = false;
    const int number = value.toInt(&ok);
    if (!ok)
        return;
    // A paused line goes on from where it stood, while start() begins the path anew. A repeated 1
    // leaves a running line alone; any other integer pauses it.
    if (number == 1) {
        if (line->state() == QTimeLine::Paused)
            line->setPaused(false);
        else if (line->state() == QTimeLine::NotRunning)
            line->start();
    } else if (line->state() == QTimeLine::Running) {
        line->setPaused(true);
    }
}
