#ifndef KNOB_H
#define KNOB_H

#include "AbstractItem.h"
#include "ItemType.h"

// Not built yet: the knob. It stands on its base with its type id and draws
// nothing, so that screens holding it load whole.
class Knob : public AbstractItem
{
    Q_OBJECT

public:
    explicit Knob(QGraphicsItem *parent = nullptr)
        : AbstractItem(parent)
    {
    }

    int type() const override { return ItemType::user(ItemType::Knob); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
};

#endif
