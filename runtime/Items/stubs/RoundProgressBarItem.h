#ifndef ROUNDPROGRESSBARITEM_H
#define ROUNDPROGRESSBARITEM_H

#include "AbstractItem.h"
#include "ItemType.h"

// Not built yet: the round progress bar. It stands on its base with its type id and draws
// nothing, so that screens holding it load whole.
class RoundProgressBarItem : public AbstractItem
{
    Q_OBJECT

public:
    explicit RoundProgressBarItem(QGraphicsItem *parent = nullptr)
        : AbstractItem(parent)
    {
    }

    int type() const override { return ItemType::user(ItemType::RoundProgressBar); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
};

#endif
