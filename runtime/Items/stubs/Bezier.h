#ifndef BEZIER_H
#define BEZIER_H

#include "AbstractShapeItem.h"
#include "ItemType.h"

// Not built yet: the Bezier curve item. It stands on its base with its type id and draws
// nothing, so that screens holding it load whole.
class Bezier : public AbstractShapeItem
{
    Q_OBJECT

public:
    explicit Bezier(QGraphicsItem *parent = nullptr)
        : AbstractShapeItem(parent)
    {
    }

    int type() const override { return ItemType::user(ItemType::Bezier); }
    QRectF boundingRect() const override { return QRectF(); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
};

#endif
