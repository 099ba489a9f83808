#ifndef BITINDICATOR_H
#define BITINDICATOR_H

#include "AbstractItem.h"
#include "ItemType.h"

// Not built yet: the bit lamp. It stands on its base with its type id and draws
// nothing, so that screens holding it load whole.
class BitIndicator : public AbstractItem
{
    Q_OBJECT

public:
    explicit BitIndicator(QGraphicsItem *parent = nullptr)
        : AbstractItem(parent)
    {
    }

    int type() const override { return ItemType::user(ItemType::BitIndicator); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
};

#endif
