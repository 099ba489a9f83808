/*
 * Paints an ellipse, or the pie, arc or chord of one, inside the rectangle kept by EllipseShape,
 * and corrects moves that would leave the scene.
 */
#include "EllipseItem.h"

#include "ItemSupport.h"

#include <QPainter>

EllipseItem::EllipseItem(QGraphicsItem *parent)
    : EllipseShape(parent)
{
    setBrush(QBrush(Qt::white, Qt::SolidPattern));
    setFlag(QGraphicsItem::ItemSendsGeometryChanges);
}

void EllipseItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->save();
    // A pen under half a unit wide draws no outline: 0.4 rounds to 0, 0.5 to 1. Passed on as it
    // is, a width of 0 would still give Qt's one-pixel line.
    painter->setPen(qRound(pen().widthF()) == 0 ? QPen(Qt::NoPen) : pen());
    painter->setBrush(brush());
    const QRectF r = insetRect();
    if (!drawsPart()) {
        painter->drawEllipse(r);
    } else {
        switch (m_drawShape) {
        case Pie: painter->drawPie(r, startAngle(), spanAngle()); break;
        case Arc: painter->drawArc(r, startAngle(), spanAngle()); break;
        case Chord: painter->drawChord(r, startAngle(), spanAngle()); break;
        }
    }
    painter->restore();
}

QVariant EllipseItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionChange && scene())
        return ItemSupport::keepInsideScene(this, value.toPointF(), EllipseShape::boundingRect());
    return QGraphicsItem::itemChange(change, value);
}
