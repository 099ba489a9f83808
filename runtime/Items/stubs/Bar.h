#ifndef BAR_H
#define BAR_H

#include "AbstractItem.h"
#include "ItemType.h"

// Not built yet: the bar. It stands on its base with its type id and draws
// nothing, so that screens holding it load whole.
class Bar : public AbstractItem
{
    Q_OBJECT

public:
    explicit Bar(QGraphicsItem *parent = nullptr)
        : AbstractItem(parent)
    {
    }

    int type() const override { return ItemType::user(ItemType::Bar); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
};

#endif
