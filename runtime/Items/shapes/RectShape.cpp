/*
 * Keeps one rectangle that bounds, hit shape and painting derive from. Changes go through setRect,
 * transforms included, so the scene is told and the cached bounds are dropped.
 */
#include "RectShape.h"

#include "ItemSupport.h"
#include "ItemType.h"

#include <QPainter>

RectShape::RectShape(QGraphicsItem *parent)
    : AbstractShapeItem(parent)
{
}

void RectShape::setRect(const QRectF &rect)
{
    if (ItemSupport::fuzzyEqual(rect, m_rect))
        return;
    // Must come before m_rect changes, because the scene still needs the old bounds for its index
    // and repaint.
    prepareGeometryChange();
    m_rect = rect;
    // An empty cache makes boundingRect fall back to the new m_rect; otherwise the previous bounds
    // could survive.
    setCachedBoundingRect(QRectF(0, 0, 0, 0));
    updateIfVisible();
}

bool RectShape::isObscuredBy(const QGraphicsItem *item) const
{
    return AbstractShapeItem::isObscuredBy(item);
}

QPainterPath RectShape::opaqueArea() const
{
    return AbstractShapeItem::opaqueArea();
}

void RectShape::applyTransform(const QTransform &transform)
{
    setRect(transform.mapRect(m_rect));
}

QRectF RectShape::boundingRect() const
{
    // An empty cache stands for the stored rectangle; the pen does not enlarge it.
    return cacheIsEmpty() ? m_rect : cachedBoundingRect();
}

QPainterPath RectShape::shape() const
{
    QPainterPath path;
    path.addRect(m_rect);
    if (path.isEmpty())
        return path;
    return ItemSupport::strokedShape(path, pen());
}

bool RectShape::contains(const QPointF &point) const
{
    return QGraphicsItem::contains(point);
}

// Keeps the stroke inside m_rect: 100 by 50 at the origin with a pen of 4 gives 96 by 46 at (2,
// 2).
QRectF RectShape::insetRect() const
{
    const qreal w = pen().widthF();
    return QRectF(m_rect.x() + w / 2, m_rect.y() + w / 2, m_rect.width() - w, m_rect.height() - w);
}

void RectShape::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setPen(pen());
    painter->setBrush(storedBrush());
    painter->drawRect(insetRect());
}

int RectShape::type() const
{
    return ItemType::user(ItemType::Rect);
}
