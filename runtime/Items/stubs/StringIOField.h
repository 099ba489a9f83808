#ifndef STRINGIOFIELD_H
#define STRINGIOFIELD_H

#include "AbstractItem.h"
#include "ItemType.h"

// Not built yet: the text input and output field. It stands on its base with its type id and draws
// nothing, so that screens holding it load whole.
class StringIOField : public AbstractItem
{
    Q_OBJECT

public:
    explicit StringIOField(QGraphicsItem *parent = nullptr)
        : AbstractItem(parent)
    {
    }

    int type() const override { return ItemType::user(ItemType::LineEdit); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}

    // Poll hooks of the periodic ticks: never due until the item is built.
    bool needScroll() const { return false; }
    void slot_timeout() {}
};

#endif
