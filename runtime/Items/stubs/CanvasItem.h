#ifndef CANVASITEM_H
#define CANVASITEM_H

#include "RectShape.h"
#include "ItemType.h"

// Not built yet: the script canvas. It stands on its base with its type id and draws
// nothing, so that screens holding it load whole.
class CanvasItem : public RectShape
{
    Q_OBJECT

public:
    explicit CanvasItem(QGraphicsItem *parent = nullptr)
        : RectShape(parent)
    {
    }

    int type() const override { return ItemType::user(ItemType::Canvas); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
};

#endif
