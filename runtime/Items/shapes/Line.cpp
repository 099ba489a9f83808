/*
 * Draws a line with optional arrow heads and moves its ends when tag values arrive. The four tag
 * slots funnel into moveEndPoint, which converts through scene coordinates and ends in setLine. A
 * change to the line or pen goes through rebuildArrows, which recomputes both heads and drops the
 * cached outline bounds. boundingRect then strokes the shape again on its next call and keeps the
 * result until something it depends on changes.
 */
#include "Line.h"

#include "HMIService.h"
#include "ItemSupport.h"
#include "ItemType.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr qreal kPointTolerance = 0.00001;

// Compares each axis by absolute difference, which also works near zero: (0, 0) and (0.000009, 0)
// count as the same point.
bool samePoint(const QPointF &a, const QPointF &b)
{
    return std::abs(a.x() - b.x()) <= kPointTolerance && std::abs(a.y() - b.y()) <= kPointTolerance;
}

// Adds each side as its own open subpath instead of one closed triangle. An arrow without three
// points, as a line of no length gives, adds nothing.
void addSides(QPainterPath &path, const QPolygonF &arrow)
{
    if (arrow.size() != 3)
        return;
    for (int i = 0; i < 3; ++i) {
        path.moveTo(arrow.at(i));
        path.lineTo(arrow.at((i + 1) % 3));
    }
}

} // namespace

Line::Line(QGraphicsItem *parent)
    : AbstractItem(parent)
{
    QPen initial = pen();
    initial.setWidth(1);
    setPen(initial);
    // With no accepted buttons, mouse presses pass through to whatever lies beneath the line.
    setAcceptedMouseButtons(Qt::NoButton);
    setFlag(QGraphicsItem::ItemIsFocusable, false);
}

void Line::setLine(const QLineF &line)
{
    // A tag that repeats its value stops here, without a rebuild or a repaint.
    if (samePoint(line.p1(), m_line.p1()) && samePoint(line.p2(), m_line.p2()))
        return;
    // Must run before m_line changes, since Qt needs the old bounds to clear the area the line
    // leaves.
    prepareGeometryChange();
    m_line = line;
    rebuildArrows();
    updateIfVisible();
}

void Line::setPen(const QPen &newPen)
{
    prepareGeometryChange();
    penRef() = newPen;
    setCachedBoundingRect(QRectF(0, 0, 0, 0));
    // The arrow size depends on the pen width, so the heads must follow every pen change.
    rebuildArrows();
    updateIfVisible();
}

void Line::setLineStartStyle(int style)
{
    m_lineStartStyle = style;
    prepareGeometryChange();
    rebuildArrows();
    updateIfVisible();
}

void Line::setLineEndStyle(int style)
{
    m_lineEndStyle = style;
    prepareGeometryChange();
    rebuildArrows();
    updateIfVisible();
}

void Line::setLineEndShape(int shape)
{
    // The cap is picked from this value at paint time, so the arrows need no rebuild.
    m_lineEndShape = shape;
    updateIfVisible();
}

// Normalized, so the line's direction is lost: from (10, 10) to (4, 30) it gives x 4, y 10, width
// 6, height 20.
QRectF Line::rect() const
{
    return QRectF(m_line.p1(), QSizeF(m_line.x2() - m_line.x1(), m_line.y2() - m_line.y1())).normalized();
}

// On each axis the smaller coordinate stays and the other moves, so the line keeps its direction.
// With x1 = 10, x2 = 4 and a width of 20, x2 stays and x1 becomes 24. When both are equal, the
// first point moves.
void Line::setRect(const QRectF &rect)
{
    qreal x1 = m_line.x1();
    qreal y1 = m_line.y1();
    qreal x2 = m_line.x2();
    qreal y2 = m_line.y2();
    if (x1 < x2)
        x2 = x1 + rect.width();
    else
        x1 = x2 + rect.width();
    if (y1 < y2)
        y2 = y1 + rect.height();
    else
        y1 = y2 + rect.height();
    setLine(QLineF(x1, y1, x2, y2));
}

// Maps the two end points only; the pen width is not scaled.
void Line::applyTransform(const QTransform &transform)
{
    setLine(transform.map(m_line));
}

// Finds the two base corners in polar form, as seen from the far end: both lie at the same radius,
// turned by the same angle to either side of the line. With a pen width of 4 and a length of 100,
// size is 10, so the corners lie 8.86 behind the tip and 5 to each side. The length comes from
// m_line, so from and tip must be its two ends.
QPolygonF Line::arrowHead(const QPointF &from, const QPointF &tip) const
{
    const qreal length = m_line.length();
    // A line of no length has no direction to point in. Callers recognise the empty polygon by its
    // size not being 3.
    if (std::abs(length) < 0.000001)
        return QPolygonF();
    const qreal size = pen().width() + 6;
    const qreal back = length - 0.886 * size;
    const qreal half = 0.5 * size;
    const qreal radius = std::sqrt(half * half + back * back);
    // Size is at least 6, so half is at least 3: radius cannot be zero and the ratio stays within
    // the range asin accepts.
    const qreal spread = std::asin(half / radius);
    const qreal direction = std::atan2(tip.y() - from.y(), tip.x() - from.x());
    const QPointF first = from + QPointF(std::cos(direction - spread), std::sin(direction - spread)) * radius;
    const QPointF second = from + QPointF(std::cos(direction + spread), std::sin(direction + spread)) * radius;
    return QPolygonF({ tip, first, second });
}

void Line::rebuildArrows()
{
    // The tip is the second argument, so the start arrow looks from p2 towards p1.
    m_startArrow = arrowHead(m_line.p2(), m_line.p1());
    m_endArrow = arrowHead(m_line.p1(), m_line.p2());
    m_outline.valid = false;
}

void Line::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->save();
    QPen linePen = pen();
    // Any value other than 0 or 1 leaves the pen's own cap style in place.
    if (m_lineEndShape == 0)
        linePen.setCapStyle(Qt::FlatCap);
    else if (m_lineEndShape == 1)
        linePen.setCapStyle(Qt::RoundCap);
    if (!m_isDynamic || linePen.width() != 0) {
        painter->setPen(linePen);
    } else {
        // A dynamic line never stays invisible: its pen gets width 1.
        linePen.setWidth(1);
        setPen(linePen);
    }
    painter->drawLine(m_line);
    // Uses a solid line whatever the pen's style, so a dashed line still gets a clean head. The
    // outline is stroked with round joins and then filled with the pen's brush.
    const auto drawArrow = [this, painter](const QPolygonF &arrow) {
        painter->save();
        QPen arrowPen = pen();
        arrowPen.setJoinStyle(Qt::RoundJoin);
        arrowPen.setStyle(Qt::SolidLine);
        painter->setPen(arrowPen);
        QPainterPath path;
        path.addPolygon(arrow);
        path.closeSubpath();
        painter->drawPath(path);
        painter->fillPath(path, arrowPen.brush());
        painter->restore();
    };
    // Both heads are computed whatever the style; the style only decides here whether each is
    // drawn.
    if (m_lineStartStyle == 1 && m_startArrow.size() == 3)
        drawArrow(m_startArrow);
    if (m_lineEndStyle == 1 && m_endArrow.size() == 3)
        drawArrow(m_endArrow);
    painter->restore();
}

QPainterPath Line::shape() const
{
    QPainterPath path;
    // A line still at its default, with both ends at the origin, has an empty shape and cannot be
    // hit.
    if (samePoint(m_line.p1(), QPointF()) && samePoint(m_line.p2(), QPointF()))
        return path;
    // The heads are added even when their style hides them, so switching a style does not alter
    // the bounds.
    addSides(path, m_startArrow);
    path.moveTo(m_line.p1());
    path.lineTo(m_line.p2());
    addSides(path, m_endArrow);
    return ItemSupport::strokedShape(path, pen());
}

QRectF Line::boundingRect() const
{
    const QPen current = pen();
    if (std::abs(current.widthF()) > 0.00001) {
        // The pen's values are part of the cache key, so a pen changed through penRef, without
        // setPen, is noticed too.
        if (!m_outline.valid || m_outline.width != current.widthF() || m_outline.cap != current.capStyle()
            || m_outline.join != current.joinStyle() || m_outline.miterLimit != current.miterLimit()) {
            // controlPointRect is cheaper than the exact bounds of a path and never smaller, so
            // nothing drawn inside the outline is cut off.
            m_outline.bounds = shape().controlPointRect();
            m_outline.width = current.widthF();
            m_outline.cap = current.capStyle();
            m_outline.join = current.joinStyle();
            m_outline.miterLimit = current.miterLimit();
            m_outline.valid = true;
        }
        return m_outline.bounds;
    }
    // A zero-width pen adds no area, so the box of the two end points is enough and needs no
    // cache.
    const qreal left = std::min(m_line.x1(), m_line.x2());
    const qreal top = std::min(m_line.y1(), m_line.y2());
    return QRectF(left, top, std::abs(m_line.x2() - m_line.x1()), std::abs(m_line.y2() - m_line.y1()));
}

// Tests the whole box, not the stroke, so a diagonal line contains points well away from it.
bool Line::contains(const QPointF &point) const
{
    return boundingRect().contains(point);
}

int Line::type() const
{
    return ItemType::user(ItemType::Line);
}

QVariant Line::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionChange && scene())
        return ItemSupport::keepInsideScene(this, value.toPointF(), boundingRect());
    return AbstractItem::itemChange(change, value);
}

void Line::slot_x1TagIdChanged(const QVariant &value, int, int)
{
    // The slot passes its own signature, so that moveEndPoint can disconnect exactly this slot.
    // The text must match the declaration; the other three slots follow the same pattern.
    moveEndPoint(X1, value, SLOT(slot_x1TagIdChanged(QVariant, int, int)));
}

void Line::slot_y1TagIdChanged(const QVariant &value, int, int)
{
    moveEndPoint(Y1, value, SLOT(slot_y1TagIdChanged(QVariant, int, int)));
}

void Line::slot_x2TagIdChanged(const QVariant &value, int, int)
{
    moveEndPoint(X2, value, SLOT(slot_x2TagIdChanged(QVariant, int, int)));
}

void Line::slot_y2TagIdChanged(const QVariant &value, int, int)
{
    moveEndPoint(Y2, value, SLOT(slot_y2TagIdChanged(QVariant, int, int)));
}

QRectF Line::offlineArea() const
{
    QRectF area = boundingRect();
    HMIService *service = HMIService::getHMIService();
    if (!m_isDynamic || !service)
        return area;
    // A bar at zero is a line of no length, which a flat cap draws as nothing:
    // its width still stands across it.
    const qreal half = pen().widthF() / 2;
    area |= QRectF(m_line.p1(), m_line.p2()).normalized().adjusted(-half, -half, half, half);
    // A tag gives one coordinate only; the item's origin supplies the other one that the mapping
    // needs.
    const QPointF origin = mapToScene(QPointF(0, 0));
    for (const int tagId : { m_x1TagId, m_x2TagId, m_y1TagId, m_y2TagId }) {
        double low = 0;
        double high = 0;
        if (tagId == -1 || !service->tagEngineeringRange(tagId, &low, &high))
            continue;
        // Tag values are scene coordinates.
        if (tagId == m_x1TagId || tagId == m_x2TagId) {
            // For an unrotated, unscaled item at scene x 100, a range of 0 to 400 becomes -100 to
            // 300 in item coordinates. The qMin and qMax below keep the rectangle valid when the
            // mapping flips the axis.
            const qreal from = mapFromScene(QPointF(low, origin.y())).x();
            const qreal to = mapFromScene(QPointF(high, origin.y())).x();
            area |= QRectF(QPointF(qMin(from, to), area.top()), QPointF(qMax(from, to), area.bottom()));
        } else {
            const qreal from = mapFromScene(QPointF(origin.x(), low)).y();
            const qreal to = mapFromScene(QPointF(origin.x(), high)).y();
            area |= QRectF(QPointF(area.left(), qMin(from, to)), QPointF(area.right(), qMax(from, to)));
        }
    }
    return area;
}

void Line::moveEndPoint(Coordinate coordinate, const QVariant &value, const char *slot)
{
    // Returns before the static check, so a static line that gets a value at this point stays
    // connected until a later one.
    if (!ItemSupport::sceneShowsItem(this))
        return;
    if (!m_isDynamic) {
        // sender() is null when the slot is called directly and not by a signal, and then there is
        // nothing to disconnect.
        if (sender())
            disconnect(sender(), nullptr, this, slot);
        return;
    }
    bool ok = false;
    const double v = value.toDouble(&ok);
    // A value that is not a number leaves the line where it is.
    if (!ok)
        return;
    const bool start = coordinate == X1 || coordinate == Y1;
    // The change is made in scene coordinates so that the other scene coordinate holds still. For
    // an unrotated item at (100, 50) with p1 at (0, 0), an X1 value of 130 turns (100, 50) into
    // (130, 50), and p1 becomes (30, 0).
    QPointF point = mapToScene(start ? m_line.p1() : m_line.p2());
    if (coordinate == X1 || coordinate == X2)
        point.setX(v);
    else
        point.setY(v);
    point = mapFromScene(point);
    setLine(start ? QLineF(point, m_line.p2()) : QLineF(m_line.p1(), point));
}
