/*
 * Gives the vertex chain its polygon geometry, hit area and default painting. The hit test goes
 * through shape(), so both follow chain() and the pen.
 */
#include "PolygonShape.h"

#include "ItemSupport.h"
#include "ItemType.h"

#include <QPainter>
#include <QPainterPath>

PolygonShape::PolygonShape(QGraphicsItem *parent)
    : PointChainShape(parent)
{
}

void PolygonShape::applyTransform(const QTransform &transform)
{
    setPoints(transform.map(points()));
}

QPainterPath PolygonShape::shape() const
{
    QPainterPath path;
    path.addPolygon(chain());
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
    painter->drawPolygon(chain(), m_fillRule);
}

int PolygonShape::type() const
{
    return ItemType::user(ItemType::Polygon);
}

// Runs only when a subclass forwards itemChange here and sets ItemSendsGeometryChanges. The notice
// comes before the move, so the returned point replaces the requested position. Outside a scene
// there is nothing to clamp against.
QVariant PolygonShape::keepInside(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionChange && scene())
        return ItemSupport::keepInsideScene(this, value.toPointF(), boundingRect());
    return QGraphicsItem::itemChange(change, value);
}
