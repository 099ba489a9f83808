#ifndef METER_H
#define METER_H

#include "AbstractItem.h"
#include "ItemType.h"

// Not built yet: the meter. It stands on its base with its type id and draws
// nothing, so that screens holding it load whole.
class Meter : public AbstractItem
{
    Q_OBJECT

public:
    explicit Meter(QGraphicsItem *parent = nullptr)
        : AbstractItem(parent)
    {
    }

    int type() const override { return ItemType::user(ItemType::Meter); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
};

#endif
