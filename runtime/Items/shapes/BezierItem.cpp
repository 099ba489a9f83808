#include "BezierItem.h"

#include "ItemSupport.h"
#include "ItemType.h"
#include "PointChain.h"

#include <QPainter>
#include <QPainterPath>

BezierItem::BezierItem(QGraphicsItem *parent)
    : AbstractShapeItem(parent)
{
}

void BezierItem::setPolygon(const QPolygonF &points)
{
    if (PointChain::samePoints(points, m_points))
        return;
    prepareGeometryChange();
    m_points = points;
    setCachedBoundingRect(QRectF(0, 0, 0, 0));
    updateIfVisible();
}

QRectF BezierItem::rect() const
{
    return PointChain::sceneBox(this, m_points);
}

void BezierItem::setRect(const QRectF &rect)
{
    setPolygon(PointChain::resized(this, m_points, rect));
}

bool BezierItem::isObscuredBy(const QGraphicsItem *item) const
{
    return AbstractShapeItem::isObscuredBy(item);
}

QPainterPath BezierItem::opaqueArea() const
{
    return AbstractShapeItem::opaqueArea();
}

void BezierItem::applyTransform(const QTransform &transform)
{
    setPolygon(transform.map(m_points));
}

bool BezierItem::contains(const QPointF &point) const
{
    return boundingRect().contains(point);
}

QRectF BezierItem::boundingRect() const
{
    if (cacheIsEmpty())
        const_cast<BezierItem *>(this)->setCachedBoundingRect(PointChain::bounds(m_points, pen(), shape()));
    return cachedBoundingRect();
}

QPainterPath BezierItem::curvePath() const
{
    QPainterPath path;
    if (m_points.size() < 4)
        return path;
    path.moveTo(m_points.at(0));
    path.cubicTo(m_points.at(1), m_points.at(2), m_points.at(3));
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
