#include "PolygonShape.h"

#include "ItemSupport.h"
#include "ItemType.h"
#include "PointChain.h"

#include <QPainter>
#include <QPainterPath>

PolygonShape::PolygonShape(QGraphicsItem *parent)
    : AbstractShapeItem(parent)
{
}

void PolygonShape::setPolygon(const QPolygonF &points)
{
    if (PointChain::samePoints(points, m_points))
        return;
    prepareGeometryChange();
    m_points = points;
    setCachedBoundingRect(QRectF(0, 0, 0, 0));
    updateIfVisible();
}

QRectF PolygonShape::rect() const
{
    return PointChain::sceneBox(this, m_points);
}

void PolygonShape::setRect(const QRectF &rect)
{
    setPolygon(PointChain::resized(this, m_points, rect));
}

bool PolygonShape::isObscuredBy(const QGraphicsItem *item) const
{
    return AbstractShapeItem::isObscuredBy(item);
}

QPainterPath PolygonShape::opaqueArea() const
{
    return AbstractShapeItem::opaqueArea();
}

void PolygonShape::applyTransform(const QTransform &transform)
{
    setPoints(transform.map(points()));
}

QRectF PolygonShape::boundingRect() const
{
    if (cacheIsEmpty())
        const_cast<PolygonShape *>(this)->setCachedBoundingRect(PointChain::bounds(m_points, pen(), shape()));
    return cachedBoundingRect();
}

QPainterPath PolygonShape::shape() const
{
    QPainterPath path;
    path.addPolygon(m_points);
    if (path.isEmpty())
        return path;
    return ItemSupport::strokedShape(path, pen());
}

bool PolygonShape::contains(const QPointF &point) const
{
    return QGraphicsItem::contains(point);
}

void PolygonShape::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setPen(pen());
    painter->setBrush(storedBrush());
    painter->drawPolygon(m_points, m_fillRule);
}

int PolygonShape::type() const
{
    return ItemType::user(ItemType::Polygon);
}

QVariant PolygonShape::keepInside(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionChange && scene())
        return ItemSupport::keepInsideScene(this, value.toPointF(), boundingRect());
    return QGraphicsItem::itemChange(change, value);
}
