/*
 * Turns the first four points of the chain into a cubic curve and derives both the painting and
 * the hit shape from that one path, so the two agree.
 */
#include "BezierItem.h"

#include "ItemSupport.h"
#include "ItemType.h"

#include <QPainter>
#include <QPainterPath>

BezierItem::BezierItem(QGraphicsItem *parent)
    : PointChainShape(parent)
{
}

void BezierItem::applyTransform(const QTransform &transform)
{
    // Moves the points themselves and leaves the item's own transform alone.
    setPolygon(transform.map(chain()));
}

bool BezierItem::contains(const QPointF &point) const
{
    return boundingRect().contains(point);
}

QPainterPath BezierItem::curvePath() const
{
    QPainterPath path;
    const QPolygonF &points = chain();
    // at(3) below needs four points; callers take the empty path as nothing to stroke.
    if (points.size() < 4)
        return path;
    path.moveTo(points.at(0));
    path.cubicTo(points.at(1), points.at(2), points.at(3));
    return path;
}

QPainterPath BezierItem::shape() const
{
    const QPainterPath path = curvePath();
    if (path.isEmpty())
        return path;
    return ItemSupport::strokedShape(path, pen());
}

void BezierItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setPen(pen());
    painter->setBrush(storedBrush());
    painter->strokePath(curvePath(), painter->pen());
}

int BezierItem::type() const
{
    return ItemType::user(ItemType::Bezier);
}
