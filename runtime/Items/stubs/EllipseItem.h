#ifndef ELLIPSEITEM_H
#define ELLIPSEITEM_H

#include "AbstractShapeItem.h"
#include "ItemType.h"

// Not built yet: the ellipse, pie, arc and chord item. It stands on its base with its type id and draws
// nothing, so that screens holding it load whole.
class EllipseItem : public AbstractShapeItem
{
    Q_OBJECT

public:
    explicit EllipseItem(QGraphicsItem *parent = nullptr)
        : AbstractShapeItem(parent)
    {
    }

    int type() const override { return ItemType::user(ItemType::Ellipse); }
    QRectF boundingRect() const override { return QRectF(); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
};

#endif
