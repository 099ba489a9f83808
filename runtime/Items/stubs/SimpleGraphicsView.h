#ifndef SIMPLEGRAPHICSVIEW_H
#define SIMPLEGRAPHICSVIEW_H

#include "AbstractItem.h"
#include "ItemType.h"

// Not built yet: the simple picture view. It stands on its base with its type id and draws
// nothing, so that screens holding it load whole.
class SimpleGraphicsView : public AbstractItem
{
    Q_OBJECT

public:
    explicit SimpleGraphicsView(QGraphicsItem *parent = nullptr)
        : AbstractItem(parent)
    {
    }

    int type() const override { return ItemType::user(ItemType::SimpleGraphicsView); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
};

#endif
