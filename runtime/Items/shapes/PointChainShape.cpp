/*
 * Holds the point list of a shape and its cached bounds. setPolygon is the one place that changes
 * the points, and it empties the cache that boundingRect refills on demand.
 */
#include "PointChainShape.h"

#include "PointChain.h"

#include <QPainterPath>

PointChainShape::PointChainShape(QGraphicsItem *parent)
    : AbstractShapeItem(parent)
{
}

void PointChainShape::setPolygon(const QPolygonF &points)
{
    if (PointChain::samePoints(points, m_points))
        return;
    prepareGeometryChange();
    m_points = points;
    // A zero rectangle marks the cache as empty, so the next boundingRect call computes it again.
    setCachedBoundingRect(QRectF(0, 0, 0, 0));
    updateIfVisible();
}

QRectF PointChainShape::rect() const
{
    return PointChain::sceneBox(this, m_points);
}

void PointChainShape::setRect(const QRectF &rect)
{
    // Goes through setPolygon, so a resize that moves no point costs no repaint.
    setPolygon(PointChain::resized(this, m_points, rect));
}

bool PointChainShape::isObscuredBy(const QGraphicsItem *item) const
{
    return AbstractShapeItem::isObscuredBy(item);
}

QPainterPath PointChainShape::opaqueArea() const
{
    return AbstractShapeItem::opaqueArea();
}

QRectF PointChainShape::boundingRect() const
{
    if (cacheIsEmpty())
        const_cast<PointChainShape *>(this)->setCachedBoundingRect(PointChain::bounds(m_points, pen(), shape()));
    return cachedBoundingRect();
}
