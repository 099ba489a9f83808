#ifndef GRAPHICSWITCH_H
#define GRAPHICSWITCH_H

#include "AbstractItem.h"
#include "ItemType.h"

// Not built yet: the graphic switch. It stands on its base with its type id and draws
// nothing, so that screens holding it load whole.
class GraphicSwitch : public AbstractItem
{
    Q_OBJECT

public:
    explicit GraphicSwitch(QGraphicsItem *parent = nullptr)
        : AbstractItem(parent)
    {
    }

    int type() const override { return ItemType::user(ItemType::PushButton); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
};

#endif
