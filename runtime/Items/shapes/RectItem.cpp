/*
 * Paints a plain or rounded rectangle within the inset that RectShape computes, and clamps moves
 * to the scene through itemChange.
 */
#include "RectItem.h"

#include "ItemSupport.h"

#include <QPainter>

RectItem::RectItem(QGraphicsItem *parent)
    : RectShape(parent)
{
    setBrush(QBrush(Qt::white, Qt::SolidPattern));
    setFlag(QGraphicsItem::ItemSendsGeometryChanges);
}

void RectItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->save();
    painter->setPen(qRound(pen().widthF()) == 0 ? QPen(Qt::NoPen) : pen());
    painter->setBrush(brush());
    const QRectF inset = insetRect();
    // With m_percent set, Qt reads the radii as percentages of half the width and height: 25 and
    // 25 on a 200 by 100 inset give corners of 25 by 12.5.
    if (m_drawShape == RoundRect)
        painter->drawRoundedRect(inset, qreal(m_xRadius), qreal(m_yRadius),
                                 m_percent ? Qt::RelativeSize : Qt::AbsoluteSize);
    else
        painter->drawRect(inset);
    painter->restore();
}

QVariant RectItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionChange && scene())
        return ItemSupport::keepInsideScene(this, value.toPointF(), boundingRect());
    return QGraphicsItem::itemChange(change, value);
}
