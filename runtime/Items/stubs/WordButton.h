#ifndef WORDBUTTON_H
#define WORDBUTTON_H

#include "AbstractItem.h"
#include "ItemType.h"

// Not built yet: the word button. It stands on its base with its type id and draws
// nothing, so that screens holding it load whole.
class WordButton : public AbstractItem
{
    Q_OBJECT

public:
    explicit WordButton(QGraphicsItem *parent = nullptr)
        : AbstractItem(parent)
    {
    }

    static void releaseSharedObjects() {}
    int type() const override { return ItemType::user(ItemType::WordButton); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
};

#endif
