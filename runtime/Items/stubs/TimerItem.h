#ifndef TIMERITEM_H
#define TIMERITEM_H

#include "AbstractItem.h"
#include "ItemType.h"

// Not built yet: the timer item. It stands on its base with its type id and draws
// nothing, so that screens holding it load whole.
class TimerItem : public AbstractItem
{
    Q_OBJECT

public:
    explicit TimerItem(QGraphicsItem *parent = nullptr)
        : AbstractItem(parent)
    {
    }

    int type() const override { return ItemType::user(ItemType::Timer); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
};

#endif
