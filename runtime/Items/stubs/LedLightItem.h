#ifndef LEDLIGHTITEM_H
#define LEDLIGHTITEM_H

#include "AbstractItem.h"
#include "ItemType.h"

// Not built yet: the running-light item. It stands on its base with its type id and draws
// nothing, so that screens holding it load whole.
class LedLightItem : public AbstractItem
{
    Q_OBJECT

public:
    explicit LedLightItem(QGraphicsItem *parent = nullptr)
        : AbstractItem(parent)
    {
    }

    int type() const override { return ItemType::user(ItemType::LedLight); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
};

#endif
