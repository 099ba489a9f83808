#ifndef SLIDER_H
#define SLIDER_H

#include "AbstractItem.h"
#include "ItemType.h"

// Not built yet: the slider. It stands on its base with its type id and draws
// nothing, so that screens holding it load whole.
class Slider : public AbstractItem
{
    Q_OBJECT

public:
    explicit Slider(QGraphicsItem *parent = nullptr)
        : AbstractItem(parent)
    {
    }

    int type() const override { return ItemType::user(ItemType::Slider); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
};

#endif
