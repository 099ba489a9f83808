/*
 * Strokes the chain without joining its last point to the first; position changes go through the
 * inherited keepInside.
 */
#include "PolylineItem.h"

#include <QPainter>

PolylineItem::PolylineItem(QGraphicsItem *parent)
    : PolygonShape(parent)
{
    setBrush(QBrush(Qt::white, Qt::SolidPattern));
    setFlag(QGraphicsItem::ItemSendsGeometryChanges);
}

void PolylineItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->save();
    painter->setPen(pen());
    painter->drawPolyline(polygon());
    painter->restore();
}
