/*
 * Keeps a rectangle and two angles and derives bounds, hit shape and painting from them. The three
 * setters return early when the value is the same; otherwise they announce the change to Qt, store
 * it and pass through geometryChanged(), which resets the cached bounds and asks for a repaint.
 */
#include "EllipseShape.h"

#include "ItemSupport.h"
#include "ItemType.h"

#include <QPainter>
#include <QPainterPath>

#include <cstdlib>

EllipseShape::EllipseShape(QGraphicsItem *parent)
    : AbstractShapeItem(parent)
{
}

void EllipseShape::geometryChanged()
{
    setCachedBoundingRect(QRectF(0, 0, 0, 0));
    updateIfVisible();
}

void EllipseShape::setRect(const QRectF &rect)
{
    if (ItemSupport::fuzzyEqual(rect, m_rect))
        return;
    // Has to come before m_rect changes, since Qt needs the old bounds to clear the item's former
    // place.
    prepareGeometryChange();
    m_rect = rect;
    geometryChanged();
}

void EllipseShape::setStartAngle(int angle)
{
    if (angle == m_startAngle)
        return;
    prepareGeometryChange();
    m_startAngle = angle;
    geometryChanged();
}

void EllipseShape::setSpanAngle(int angle)
{
    if (angle == m_spanAngle)
        return;
    prepareGeometryChange();
    m_spanAngle = angle;
    geometryChanged();
}

bool EllipseShape::isObscuredBy(const QGraphicsItem *item) const
{
    return AbstractShapeItem::isObscuredBy(item);
}

QPainterPath EllipseShape::opaqueArea() const
{
    return AbstractShapeItem::opaqueArea();
}

void EllipseShape::applyTransform(const QTransform &transform)
{
    setRect(transform.mapRect(m_rect));
}

QRectF EllipseShape::boundingRect() const
{
    // The painting stays inside the rectangle, so the pen does not enlarge it.
    return cacheIsEmpty() ? m_rect : cachedBoundingRect();
}

QPainterPath EllipseShape::shape() const
{
    QPainterPath path;
    if (m_rect.width() == 0 && m_rect.height() == 0)
        return path;
    if (m_spanAngle == 5760) {
        path.addEllipse(m_rect);
    } else {
        // From the centre, arcTo() first draws a line to the start of the arc, which gives the
        // slice its straight side. It takes degrees: a stored 1440 becomes 1440 / 16 = 90.
        path.moveTo(m_rect.center());
        path.arcTo(m_rect, m_startAngle / 16.0, m_spanAngle / 16.0);
    }
    return ItemSupport::strokedShape(path, pen());
}

bool EllipseShape::contains(const QPointF &point) const
{
    return QGraphicsItem::contains(point);
}

QRectF EllipseShape::insetRect() const
{
    // A pen 4 wide gives h = 2, so a rectangle 100 wide is drawn 96 wide.
    const qreal h = pen().widthF() / 2;
    return QRectF(m_rect.x() + h, m_rect.y() + h, m_rect.width() - 2 * h, m_rect.height() - 2 * h);
}

bool EllipseShape::drawsPart() const
{
    // Zero needs its own test because 0 % 5760 is 0 too. Spans of 5760, -5760 and 11520 draw the
    // full ellipse, 1440 a quarter.
    return m_spanAngle == 0 || std::abs(m_spanAngle) % 5760 != 0;
}

void EllipseShape::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setPen(pen());
    painter->setBrush(storedBrush());
    if (drawsPart())
        painter->drawPie(insetRect(), m_startAngle, m_spanAngle);
    else
        painter->drawEllipse(insetRect());
}

int EllipseShape::type() const
{
    return ItemType::user(ItemType::Ellipse);
}
