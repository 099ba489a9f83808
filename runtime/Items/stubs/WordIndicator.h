#ifndef WORDINDICATOR_H
#define WORDINDICATOR_H

#include "AbstractItem.h"
#include "ItemType.h"

// Not built yet: the word lamp. It stands on its base with its type id and draws
// nothing, so that screens holding it load whole.
class WordIndicator : public AbstractItem
{
    Q_OBJECT

public:
    explicit WordIndicator(QGraphicsItem *parent = nullptr)
        : AbstractItem(parent)
    {
    }

    int type() const override { return ItemType::user(ItemType::WordIndicator); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
};

#endif
