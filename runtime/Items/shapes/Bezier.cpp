/*
 * Draws the curve that BezierItem builds from its points and holds a moved item inside its scene.
 */
#include "Bezier.h"

#include "ItemSupport.h"

#include <QPainter>
#include <QPainterPath>

Bezier::Bezier(QGraphicsItem *parent)
    : BezierItem(parent)
{
    setBrush(QBrush(Qt::white, Qt::SolidPattern));
    // Without this flag Qt sends no ItemPositionChange, and itemChange() below could not correct a
    // move.
    setFlag(QGraphicsItem::ItemSendsGeometryChanges);
}

void Bezier::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QPainterPath path = curvePath();
    if (path.isEmpty())
        return;
    painter->save();
    painter->setPen(pen());
    painter->setBrush(brush());
    // Strokes the outline alone; the brush set above plays no part.
    painter->strokePath(path, painter->pen());
    painter->restore();
}

QVariant Bezier::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionChange && scene())
        return ItemSupport::keepInsideScene(this, value.toPointF(), boundingRect());
    return QGraphicsItem::itemChange(change, value);
}
