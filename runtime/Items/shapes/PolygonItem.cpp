/*
 * Paints the polygon inside a save and restore pair and turns on the geometry notices that
 * keepInside relies on.
 */
#include "PolygonItem.h"

#include <QPainter>

PolygonItem::PolygonItem(QGraphicsItem *parent)
    : PolygonShape(parent)
{
    setBrush(QBrush(Qt::white, Qt::SolidPattern));
    setFlag(QGraphicsItem::ItemSendsGeometryChanges);
}

void PolygonItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->save();
    // A width of 0.4 rounds to 0 and drops the outline.
    painter->setPen(qRound(pen().widthF()) == 0 ? QPen(Qt::NoPen) : pen());
    painter->setBrush(brush());
    painter->drawPolygon(polygon(), fillRule());
    painter->restore();
}
