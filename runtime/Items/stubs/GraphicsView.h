#ifndef GRAPHICSVIEW_H
#define GRAPHICSVIEW_H

#include "AbstractItem.h"
#include "ItemType.h"

// Not built yet: the picture item. It stands on its base with its type id and draws
// nothing, so that screens holding it load whole.
class GraphicsView : public AbstractItem
{
    Q_OBJECT

public:
    explicit GraphicsView(QGraphicsItem *parent = nullptr)
        : AbstractItem(parent)
    {
    }

    int type() const override { return ItemType::user(ItemType::GraphicsView); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
};

#endif
