#ifndef TABLE_H
#define TABLE_H

#include "RectShape.h"
#include "ItemType.h"

// Not built yet: the static table. It stands on its base with its type id and draws
// nothing, so that screens holding it load whole.
class Table : public RectShape
{
    Q_OBJECT

public:
    explicit Table(QGraphicsItem *parent = nullptr)
        : RectShape(parent)
    {
    }

    int type() const override { return ItemType::user(ItemType::Table); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
};

#endif
